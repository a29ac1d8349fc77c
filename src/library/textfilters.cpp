#include "library/textfilters.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"

extern char** environ;

namespace {

constexpr int kCancelCheckMs = 50;

// The read end of a pipe, closed however the run ends.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

std::string LowerExtension(const std::string& file) {
  const size_t slash = file.rfind('/');
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = file.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Whether the child ended with status 0; waits for it.
bool Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TextFilters TextFilters::Default() {
  TextFilters filters;
  filters.commands = {
      {".doc", {"catdoc", "-d", "utf-8", kFileArgument}},
      {".xls", {"xls2csv", "-d", "utf-8", kFileArgument}},
      {".pdf", {"pdftotext", "-q", "-enc", "UTF-8", kFileArgument, "-"}},
      {".docx", {"unzip", "-p", kFileArgument, "word/document.xml"}, true},
      {".xlsx", {"unzip", "-p", kFileArgument, "xl/sharedStrings.xml"}, true},
      {".odt", {"unzip", "-p", kFileArgument, "content.xml"}, true},
      {".ods", {"unzip", "-p", kFileArgument, "content.xml"}, true},
  };
  return filters;
}

const FilterCommand* TextFilters::For(const std::string& file) const {
  const std::string extension = LowerExtension(file);
  for (const FilterCommand& command : commands)
    if (command.extension == extension) return &command;
  return nullptr;
}

ExtractedText ExtractText(const TextFilters& filters, const std::string& file, const std::atomic<bool>* cancel) {
  const FilterCommand* command = filters.For(file);
  if (!command || command->argv.empty()) return {};
  std::vector<std::string> argv = command->argv;
  std::replace(argv.begin(), argv.end(), std::string(kFileArgument), file);
  std::optional<std::string> text = RunBounded(argv, filters.timeoutMs, filters.maxBytes, cancel);
  if (!text) return {ExtractedText::Failed, {}};
  return {ExtractedText::Text, command->markup ? TextOfMarkup(*text) : std::move(*text)};
}

std::string TextOfMarkup(const std::string& xml) {
  std::string text;
  size_t at = 0;
  while (at < xml.size()) {
    if (xml[at] == '<') {
      const size_t close = xml.find('>', at);
      if (close == std::string::npos) break;
      const std::string_view tag(xml.data() + at + 1, close - at - 1);
      at = close + 1;
      // The element's local name: "</w:p>" and "</text:p>" are both "p".
      const bool closing = !tag.empty() && tag[0] == '/';
      std::string_view name = tag.substr(closing ? 1 : 0);
      name = name.substr(0, name.find_first_of(" /\t\n"));
      if (const size_t colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
      if (closing && (name == "p" || name == "h" || name == "si" || name == "tr" || name == "table-row"))
        text += '\n';
      else if (name == "tab" || name == "s" || name == "table-cell" || name == "tc")
        text += ' ';
      continue;
    }
    if (xml[at] == '&') {
      // An entity is short ("&#x10FFFF;" the longest read here): looking further for
      // its ';' would make text full of bare '&' cost time by the square of its length.
      constexpr size_t kLongestEntity = 10;
      const size_t found = std::string_view(xml).substr(at, kLongestEntity).find(';');
      const size_t semi = found == std::string_view::npos ? std::string::npos : at + found;
      const std::string_view entity =
          semi == std::string::npos ? std::string_view() : std::string_view(xml).substr(at + 1, semi - at - 1);
      static const std::pair<const char*, const char*> kNamed[] = {
          {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
      bool decoded = false;
      for (const auto& [named, character] : kNamed)
        if (entity == named) {
          text += character;
          decoded = true;
        }
      if (!decoded && entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        const unsigned long code =
            std::strtoul(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
        if (code > 0 && code <= 0x10FFFF) {
          AppendUtf8(text, static_cast<char32_t>(code));
          decoded = true;
        }
      }
      if (decoded) {
        at = semi + 1;
        continue;
      }
    }
    text += xml[at++];
  }
  return text;
}

std::optional<std::string> RunBounded(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes,
                                      const std::atomic<bool>* cancel) {
  if (argv.empty()) return std::nullopt;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  Fd out{pipeFds[0]};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) return std::nullopt;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  char buffer[65536];
  bool killed = false, capped = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || (cancel && cancel->load())) {
      killed = true;
      break;
    }
    pollfd ready{out.fd, POLLIN, 0};
    // A cancel is looked at every kCancelCheckMs.
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left, kCancelCheckMs)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) continue;  // the deadline and the cancel are looked at above
    const ssize_t got = read(out.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const size_t room = maxBytes - text.size();
    text.append(buffer, std::min(room, static_cast<size_t>(got)));
    if (static_cast<size_t>(got) >= room) {
      capped = true;
      break;
    }
  }
  if (killed || capped) kill(pid, SIGKILL);
  const bool ended = Reap(pid);
  if (killed) return std::nullopt;
  if (capped) return text;
  if (!ended) return std::nullopt;
  return text;
}
