#include "app/assign_app.h"

#include "ui/message_box.h"
#include "ui/string_table.h"

bool CAssignApp::InitInstance() {
    if (!m_environment.StartSocketSupport()) {
        ShowStringBox(m_environment.Boxes(), IDS_SOCKETS_INIT_FAILED, kPlainBox);
        return false;
    }
    m_environment.RunMainDialog();
    return false;
}
