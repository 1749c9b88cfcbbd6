/*
 * Shows the main dialog only once socket support has started, and returns false on both paths.
 */
#include "app/assign_app.h"

#include "base/message_box.h"
#include "base/string_table.h"

bool CAssignApp::InitInstance() {
    if (!m_environment.StartSocketSupport()) {
        ShowStringBox(m_environment.Boxes(), IDS_SOCKETS_INIT_FAILED, kPlainBox);
        return false;
    }
    m_environment.RunMainDialog();
    return false;
}
