#pragma once
// The simulated display with answers a test scripts and a log of every
// change that reaches the backend.
#include <deque>
#include <optional>
#include <vector>

#include "platform/display_settings.h"
#include "platform/display_sim.h"

class ScriptedDisplay : public DisplayBackend {
  public:
    explicit ScriptedDisplay(RegStore& store) : sim_(store), own_(*this, store) {}

    // Result codes the next changes answer instead of switching (one each,
    // in order). A scripted 0 switches as a real success would, to the
    // requested mode even when it is not listed; a scripted non-zero code
    // changes nothing.
    std::deque<LONG> scriptedResults;

    struct Change {
        DWORD width, height, depth;
        DWORD fields;  // what the request names: size and depth, and a rate if any
        DWORD flags;   // CDS_UPDATEREGISTRY when it was to be stored
        LONG result;   // the backend's answer, before the default is stored
        RateChoice rate = {};
    };
    std::vector<Change> changes;

    // As a compositor that asks itself about changes kept as the default.
    bool asksItself = false;
    bool confirmsPersistentChanges() override { return asksItself; }

    std::vector<DisplayMode> modes() override { return sim_.modes(); }

    ScreenState screen() override {
        ScreenState state = sim_.screen();
        if (forced_) state.mode = *forced_;
        return state;
    }

    ApplyResult apply(const ModeRequest& request) override {
        ApplyResult result;
        if (!scriptedResults.empty()) {
            result = resultOf(scriptedResults.front());
            scriptedResults.pop_front();
            if (result == ApplyResult::Applied)
                forced_ =
                    DisplayMode{request.width, request.height, request.depth, rateOf(request)};
        } else {
            result = sim_.apply(request);
            if (result == ApplyResult::Applied) forced_.reset();
        }
        const bool rated = request.rate.kind == RateChoice::Kind::Hz;
        const DWORD fields =
            DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | (rated ? DM_DISPLAYFREQUENCY : 0);
        changes.push_back({request.width, request.height, request.depth, fields,
                           request.persist ? CDS_UPDATEREGISTRY : 0, changeResultCode(result),
                           request.rate});
        return result;
    }

    // A change made as the program makes it, through the display settings.
    LONG ChangeDisplaySettingsA(DEVMODE* mode, DWORD flags) {
        return own_.ChangeDisplaySettingsA(mode, flags);
    }

    StoredDisplayMode currentMode() {
        const DisplayMode m = screen().mode;
        return {m.width, m.height, m.depth};
    }

    // The backend result a code stands for; codes no result gives, unnamed.
    static ApplyResult resultOf(LONG code) {
        for (ApplyResult r :
             {ApplyResult::Applied, ApplyResult::NotStored, ApplyResult::NeedsRestart,
              ApplyResult::Failed, ApplyResult::Unsupported, ApplyResult::BadRequest})
            if (changeResultCode(r) == code) return r;
        return ApplyResult::Unknown;
    }

  private:
    static DWORD rateOf(const ModeRequest& request) {
        return request.rate.kind == RateChoice::Kind::Hz ? DWORD(request.rate.hz) : 0;
    }

    SimulatedDisplay sim_;
    DisplaySettings own_;
    // The mode a scripted success switched to, until the simulation switches.
    std::optional<DisplayMode> forced_;
};
