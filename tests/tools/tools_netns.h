#pragma once

// A network namespace for the arp and route programs, and how to look at its tables.

#include "support/netns.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

inline const std::string kArp = QUILLON_TEST_ARP_TOOL;
inline const std::string kRoute = QUILLON_TEST_ROUTE_TOOL;

// Words separated by single blanks, no blank at either end, lines kept.
inline std::string Tidy(const std::string& text) {
    std::istringstream lines(text);
    std::string tidy;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;) {
            joined += (joined.empty() ? "" : " ") + word;
        }
        tidy += joined + "\n";
    }
    return tidy;
}

// Two veth ends inside the namespace, each with its own subnet:
// A holds 10.200.1.1/24, B holds 10.200.2.1/24.
class ArpRouteToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLON_REQUIRE_NETNS();
        m_ns = std::make_unique<TestNetns>("tools");
        ASSERT_TRUE(m_ns->Ok()) << "could not create a network namespace";
        m_a = m_ns->IfName("qa");
        m_b = m_ns->IfName("qb");
        ASSERT_TRUE(m_ns->Ip("link add " + m_a + " type veth peer name " + m_b));
        ASSERT_TRUE(m_ns->Ip("addr add 10.200.1.1/24 dev " + m_a));
        ASSERT_TRUE(m_ns->Ip("addr add 10.200.2.1/24 dev " + m_b));
        ASSERT_TRUE(m_ns->Ip("link set " + m_a + " up"));
        ASSERT_TRUE(m_ns->Ip("link set " + m_b + " up"));
    }

    // Runs `tool args` inside the namespace; `output` gets standard output and error.
    int Tool(const std::string& tool, const std::string& args, std::string& output) const {
        output.clear();
        return m_ns->ExecCapture(tool + " " + args + " 2>&1", output);
    }
    int Tool(const std::string& tool, const std::string& args) const {
        std::string ignored;
        return Tool(tool, args, ignored);
    }

    // The same without CAP_NET_ADMIN.
    int ToolWithoutNetAdmin(const std::string& tool, const std::string& args,
                            std::string& output) const {
        output.clear();
        return m_ns->ExecCapture(
            "capsh --drop=cap_net_admin -- -c \"" + tool + " " + args + " 2>&1\"", output);
    }

    // What `ip` shows of the kernel's tables, tidied.
    std::string Show(const std::string& args) const {
        std::string output;
        RunShell("ip -n " + m_ns->Name() + " " + args, &output);
        return Tidy(output);
    }
    std::string Tables() const { return Show("-4 neigh show") + Show("-4 route show table all"); }

    std::unique_ptr<TestNetns> m_ns;
    std::string m_a;
    std::string m_b;
};
