#pragma once
// Export PDF and Export CSV of the results screen: the Save dialog, in the working folder
// and named after the video, then the printed record or the samples' listing written
// there. A write that fails is told to the operator, naming the file.
#include <functional>
#include <optional>
#include <string>

#include "app/pass_dossier.h"
#include "core/pass_record.h"
#include "core/run_state.h"

namespace pathvane {

// The name an export is offered under: the video's name with extension, or "pass".
std::string export_name(const RunState& state, const char* extension);

// Each returns the file written, or nothing when the operator cancelled or the write
// failed (and the operator was told).
// The record to print is asked for once the file is chosen; it fills in facts beyond the
// time of printing and the program's version.
std::optional<std::string> export_pass_pdf(
    const RunState& state, const std::function<PassRecord(DossierFacts& facts)>& record_to_print);
std::optional<std::string> export_samples_csv(const RunState& state);

}  // namespace pathvane
