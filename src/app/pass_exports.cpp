/*
 * Shows the Save dialog for the results screen's exports, then writes the PDF record or the
 * samples' CSV to the chosen file. Both exports give nothing back when the operator cancels or the
 * write fails, and a failure is shown naming the file.
 */
#include "app/pass_exports.h"

#include <filesystem>

#include "core/pass_csv.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"

namespace pathvane {
namespace {

// Opens in the working folder, offering the name export_name gives; cancelling gives nothing.
std::optional<std::string> choose_export_file(const RunState& state, const char* title,
                                              const char* filter, const char* extension) {
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = title;
  request.filter = filter;
  request.folder = state.folders.working;
  request.file_name = export_name(state, extension);
  return dialogs().choose_file(request);
}

}  // namespace

std::string export_name(const RunState& state, const char* extension) {
  // The opened video's name comes first, then the File Name field. "C:/v/run7.avi" gives "run7"
  // plus the extension; with no name at all the file is offered as "pass" plus the extension.
  std::string video = state.video.file.empty() ? state.details.video_file : state.video.file;
  std::string stem = std::filesystem::path(video).stem().string();
  if (stem.empty()) stem = "pass";
  return stem + extension;
}

std::optional<std::string> export_pass_pdf(
    const RunState& state, const std::function<PassRecord(DossierFacts& facts)>& record_to_print) {
  const std::optional<std::string> chosen =
      choose_export_file(state, "Export PDF", "PDF Files (*.pdf)|*.pdf|", ".pdf");
  if (!chosen) return std::nullopt;
  DossierFacts facts;
  // The time and version are set before the callback, so it gets them and fills in the rest.
  facts.printed = now();
  facts.program_version = PATHVANE_VERSION;
  const PassRecord record = record_to_print(facts);
  const FileResult written = write_pass_pdf(*chosen, record, facts);
  if (!written.ok) {
    show_message("The record could not be written to \"" + shown_file_name(*chosen) +
                     "\": " + written.error + ".",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  return chosen;
}

std::optional<std::string> export_samples_csv(const RunState& state) {
  const std::optional<std::string> chosen =
      choose_export_file(state, "Export CSV", "CSV Files (*.csv)|*.csv|", ".csv");
  if (!chosen) return std::nullopt;
  // Each sample line goes through replace_lines.
  const FileResult written = replace_lines(*chosen, sample_csv_lines(state.samples));
  if (!written.ok) {
    show_message("The samples could not be written to \"" + shown_file_name(*chosen) +
                     "\": " + written.error + ".",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  return chosen;
}

}  // namespace pathvane
