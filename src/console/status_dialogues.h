#pragma once
// The sysop's small dialogues on the two status rows: new security level, paging override.
namespace veluna {

struct Door;

// Alt-S: "New security: " and a five-digit field for the caller's security level.
void NewSecurityDialogue(Door& d);
// Alt-O: choose PAGE HOURS, PAGE OFF or PAGE ON with Left/Right; Enter keeps it in PAGESTAT.RA.
void PagingOverrideDialogue(Door& d);

}  // namespace veluna
