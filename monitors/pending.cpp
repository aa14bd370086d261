// Temporary: replaced by the monitor page's and options file's own files.
#include "app/form2.h"
#include "app/kelvane.h"
#include "platform/errors.h"
// Every member defined below does nothing but throw a KError carrying the same text. Any call
// therefore ends in the caller's error handling, and the members that return a value never reach a
// return.
#define PENDING throw KError("not built yet")
void TKelvane::initiera_monitors() { PENDING; }
void TKelvane::monitorsChange() { PENDING; }
void TKelvane::GetMonitorClick() { PENDING; }
void TKelvane::SaveMonitorClick() { PENDING; }
void TKelvane::H_freqChange() { PENDING; }
void TKelvane::Update_Maxrefreshrates() { PENDING; }
void TKelvane::PageControl1Change() { PENDING; }
void TKelvane::ShowScreenFacts() { PENDING; }
double TKelvane::EstimateMaxRefresh(int) const { PENDING; }
double readEstimateNumber(const QString&) { PENDING; }
QString limitText(double) { PENDING; }
void TForm2::ReadIni() { PENDING; }
void TForm2::WriteIni() { PENDING; }
