// Temporary: replaced by the display mode lists' and mode change's own files.
#include "app/form2.h"
#include "app/kelvane.h"
#include "platform/errors.h"
#define PENDING throw KError("not built yet")
void TKelvane::GetResolutions() { PENDING; }
void TKelvane::SetResolutionClick() { PENDING; }
void TKelvane::ResolutionBoxChange() { PENDING; }
void TKelvane::FormKeyDown(int, Qt::KeyboardModifiers) { PENDING; }
void TForm2::GetsupportedRes() { PENDING; }
void TForm2::SetResolution(int, int, int) { PENDING; }
LONG TForm2::SetSafeMode() { PENDING; }
void ShowChangeResult(Services&, QWidget*, LONG) { PENDING; }
