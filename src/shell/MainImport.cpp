/*
 * Runs the import dialog for the association shown, and rereads its books only when something was
 * imported.
 */
#include "ledger/uDeptInfo.h"
#include "ledger/uImportWaste.h"
#include "shell/Main.h"

void TfrmMain::NImportWasteClick()
{
    frmImportWaste->Start(frmDeptInfo->ShownDeptId());
    frmImportWaste->ShowModal();
    if (frmImportWaste->Imported())
        frmDeptInfo->RereadBooks();
}
