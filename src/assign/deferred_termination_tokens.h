#pragma once

class StopToken;

// The stop tokens of the live instances, for the handlers of each system.
namespace deferred_termination {
// Keeps `stop` where the handler finds it; the slot, or -1 when every slot is taken (the
// request is then only held back, as without a token). Called under the instances' lock.
int KeepToken(StopToken* stop);
// Drops the token of `slot`, and returns once no handler can be asking it any more.
void DropToken(int slot);
// Asks every kept token: from a handler, on whichever thread the request reached.
void AskTokens();
} // namespace deferred_termination
