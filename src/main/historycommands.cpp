// The main window's commands on the history database and the year's end.
#include "main/frm_zhu.h"

#include "exchange/archive.h"
#include "exchange/backuprestore.h"
#include "exchange/historyyear.h"

namespace qolva {

void frm_zhu::dj_sjgd_Click() { exchange::archiveCommand(this, IncompleteFlag); }
void frm_zhu::dj_csh_Click() { exchange::initialiseCommand(this); }
void frm_zhu::dr_lssjk_Click() { exchange::loadYearCommand(this); }
void frm_zhu::qc_lnsjk_Click() { exchange::clearYearCommand(this); }
void frm_zhu::dj_lnsjqb_Click() { exchange::backupCommand(this); }
void frm_zhu::dj_lnsjhf_Click() { exchange::restoreCommand(this); }

} // namespace qolva
