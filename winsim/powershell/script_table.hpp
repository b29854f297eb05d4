#pragma once
// The scripts the PowerShell stand-in knows. Each is recognised by a fixed marker, a piece of
// text that only that script of the product holds, and answered by a handler that acts on
// the simulated machine and prints what Windows PowerShell would print.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace winsim::powershell {

struct ScriptCall {
  std::filesystem::path machine;
  std::string_view script;
};

struct ScriptReply {
  int exit_code = 0;
  std::string out;
  std::string err;
};

using ScriptHandler = ScriptReply (*)(const ScriptCall&);

struct ScriptRecogniser {
  std::string_view name;    // journaled, so tests can see which script ran
  std::string_view marker;  // a text only this script holds
  ScriptHandler handler;
};

std::span<const ScriptRecogniser> script_recognisers();

// The one recogniser whose marker the script holds. None, or more than one (two markers that
// are not specific enough), is an error text.
std::expected<const ScriptRecogniser*, std::string> recognise_script(std::string_view script);

// Output lines end as Windows PowerShell ends them.
std::string ps_line(std::string_view text);

// What PowerShell does when a cmdlet fails in a -Command script: the error on standard error
// and exit code 1.
ScriptReply ps_error(std::string_view message);

// A script that holds a known marker but not the form the product writes: the stand-in
// refuses it loudly rather than guess.
ScriptReply script_misfit(std::string_view name, std::string_view reason);

}  // namespace winsim::powershell
