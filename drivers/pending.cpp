// Temporary: replaced by the driver editor's own files.
#include "app/kelvane.h"
#include "platform/errors.h"
// Makes each member below throw KError with "not built yet" before doing anything, so a caller
// sees the exception instead of a result.
#define PENDING throw KError("not built yet")
void TKelvane::initiera_gfx() { PENDING; }
void TKelvane::SetEnabled() { PENDING; }
void TKelvane::setHz(const std::array<int, 20>&) { PENDING; }
void TKelvane::selectedHz(const std::array<bool, 20>&) { PENDING; }
void TKelvane::driversChange() { PENDING; }
void TKelvane::SaveGfxSettingsClick() { PENDING; }
void TKelvane::GetGfxClick() { PENDING; }
void TKelvane::Set_75HzClick() { PENDING; }
void TKelvane::SetToIniClick() { PENDING; }
void TKelvane::AddHzClick() { PENDING; }
void TKelvane::d8Click() { PENDING; }
void TKelvane::d16Click() { PENDING; }
void TKelvane::d24Click() { PENDING; }
void TKelvane::d32Click() { PENDING; }
// Throws like the others, so it never reaches the point where a bool would be returned.
bool NoDepthChecked(const TKelvane&) { PENDING; }
