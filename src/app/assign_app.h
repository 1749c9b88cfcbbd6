#pragma once

class MessageBoxes;

// What the application object needs of its surroundings: the sockets layer, message boxes
// with no window of their own yet, and the main dialog.
class AppEnvironment {
public:
    virtual ~AppEnvironment() = default;
    // Starts socket support for the whole run; false when it cannot be started.
    virtual bool StartSocketSupport() = 0;
    virtual MessageBoxes& Boxes() = 0;
    // Creates the main dialog, runs it modally and destroys it when it closes.
    virtual void RunMainDialog() = 0;
};

// The application object: starts socket support, runs the main dialog modally, and ends the
// program when the dialog closes.
class CAssignApp final {
public:
    explicit CAssignApp(AppEnvironment& environment) : m_environment(environment) {}

    // Always false: the program ends once it returns.
    bool InitInstance();

private:
    AppEnvironment& m_environment;
};
