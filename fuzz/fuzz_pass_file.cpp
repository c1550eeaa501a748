// libFuzzer target for the pass file reader. Any input must either be refused with a
// reason or read to a record that writes a file which reads back to the same record and
// the same bytes, holding the same JSON as the input. Each input is tried as given and
// with its digest made to fit its contents, so that the checks behind the digest are
// reached too.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pass_file.h"

namespace {

QJsonObject object_of(std::string_view text) {
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
      .object();
}

void check(std::string_view input) {
  const pathvane::PassFileRead read = pathvane::parse_pass_file(input);
  if (!read.record) {
    if (read.error.empty()) std::abort();  // a refusal always says why
    return;
  }
  const pathvane::PassFileText written = pathvane::format_pass_file(*read.record);
  if (!written.text) std::abort();  // whatever was read can be written
  const pathvane::PassFileRead again = pathvane::parse_pass_file(*written.text);
  if (!again.record || !(*again.record == *read.record)) std::abort();
  const pathvane::PassFileText rewritten = pathvane::format_pass_file(*again.record);
  if (!rewritten.text || *rewritten.text != *written.text) std::abort();
  // Nothing of the input was lost or added: the same JSON, the digest aside.
  QJsonObject in = object_of(input);
  QJsonObject out = object_of(*written.text);
  in.remove("digest");
  out.remove("digest");
  if (in != out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  const std::string sealed = pathvane::seal_pass_text(input);
  if (sealed != input) check(sealed);
  return 0;
}
