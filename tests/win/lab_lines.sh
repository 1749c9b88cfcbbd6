# The status lines that the Wine lab scripts expect of the programs, said once: sourced by
# cli_in_lab.sh and window_lab.sh (for window_in_lab.sh and window_lines_in_lab.sh). The lab's
# adapter is 192.0.2.1.

# Start-up, a check that found the address free, and one try through the lab's adapter, up to
# its outcome: try_lines <target>
try_lines() {
    printf '%s\n' "Ready!" "Checking for an existing IP at: $1" "Using Ethernet adapter: 192.0.2.1" \
        "    - Assigning target IP address" "    - Verifying target IP address"
}

# The same try answered: complete_lines <mac> <target>
complete_lines() {
    try_lines "$2"
    printf '%s\n' "    - COMPLETE" "        MAC: $1" "        IP: $2"
}

# The same try unanswered, and what follows it: failed_lines <mac> <target>
failed_lines() {
    try_lines "$2"
    printf '%s\n' "    - SETTING FAILED" "Seting Failed !" \
        "  Next: check that the device $1 is on, waits for an address and is cabled to the network of 192.0.2.1, and that its MAC is the one on its label"
}
