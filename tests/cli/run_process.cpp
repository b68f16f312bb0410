// Runs the quorind-run executable from a test, in a directory of the test's choice, and keeps
// what it printed.
#include "run_process.h"

#include "test_files.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

// The arguments as execv wants them: the program first, a null pointer last.
std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
    // The pointers lead into the strings of words, so words has to outlive the result and stay
    // unchanged until execv has taken it.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// In the child: standard input from /dev/null, output and, unless it is kept, error to files;
// then the program. Exits with 127 when any of it fails.
[[noreturn]] void ExecInChild(std::vector<std::string> words, const std::string& workingDir,
                              const std::string& outPath, const std::string* errPath) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With no errPath, err is descriptor 2 itself; dup2(2, 2) then changes nothing and standard
    // error stays on the pseudo-terminal.
    const int err = errPath ? open(errPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : 2;
    // The output files are opened before chdir, so their paths are resolved in the test's own
    // directory, while a relative program path is resolved in workingDir.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(workingDir.c_str()) != 0)
        _exit(127);
    const std::vector<char*> argv = ArgumentVector(words);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers that fork copied
    // from the test process, which exit would run and flush a second time.
    _exit(127);
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Command(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

} // namespace

TProcessResult RunQuorindRun(const std::vector<std::string>& arguments,
                             const std::string& workingDir) {
    TRunningQuorindRun run(arguments, workingDir);
    return run.Finish();
}

TProcessResult RunProgramCopy(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingDir) {
    TRunningQuorindRun run(arguments, workingDir, program);
    return run.Finish();
}

TRunningQuorindRun::TRunningQuorindRun(const std::vector<std::string>& arguments,
                                       const std::string& workingDir, const std::string& program) {
    // Captured apart from the run's own directory, so that the run's files are all it holds.
    const std::string outPath = Capture.Dir() + "out.txt";
    const std::string errPath = Capture.Dir() + "err.txt";
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start quorind-run");
    if (child == 0)
        ExecInChild(Command(program, arguments), workingDir, outPath, &errPath);
    Child = child;
}

TRunningQuorindRun::~TRunningQuorindRun() {
    // Child is positive until the process has been waited for, so the signal cannot reach a later
    // process with the same id. Waiting after the kill leaves no zombie.
    if (Child > 0) {
        kill(Child, SIGKILL);
        ExitStatusOf(Child);
    }
}

bool TRunningQuorindRun::Running() {
    if (Child <= 0)
        return false;
    // WNOHANG returns 0 at once while the child runs. When it has ended, this call reaps it, and
    // the status can be had just once, so EndStatus keeps it for Finish.
    const pid_t ended = waitpid(Child, &EndStatus, WNOHANG);
    if (ended != Child)
        return true;
    Child = -1;
    return false;
}

void TRunningQuorindRun::Signal(int signal) {
    if (Child > 0)
        kill(Child, signal);
}

TProcessResult TRunningQuorindRun::Finish() {
    TProcessResult result;
    // Finish waits itself unless Running has already reaped the child. Either way the process has
    // ended before its files are read, so they hold all it printed.
    if (Child > 0) {
        result.ExitStatus = ExitStatusOf(Child);
        Child = -1;
    } else {
        result.ExitStatus = WIFEXITED(EndStatus) ? WEXITSTATUS(EndStatus) : -1;
    }
    result.Out = FileBytes(Capture.Dir() + "out.txt");
    result.Err = FileBytes(Capture.Dir() + "err.txt");
    return result;
}

TProcessResult RunQuorindRunOnTerminal(const std::vector<std::string>& arguments,
                                       const std::string& workingDir) {
    const TTempDir capture;
    const std::string outPath = capture.Dir() + "out.txt";
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    if (child == 0)
        ExecInChild(Command(QUORIND_RUN_EXE, arguments), workingDir, outPath, nullptr);
    TProcessResult result;
    // Read until the child has closed its side; the read then fails with EIO.
    char buffer[4096];
    // The terminal is drained before the wait: a child that fills the terminal's buffer would
    // block in its write, and waiting for it first would never end.
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0)
            result.Err.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(terminal);
    result.ExitStatus = ExitStatusOf(child);
    result.Out = FileBytes(outPath);
    return result;
}

namespace {

const char* const DisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

} // namespace

TNoDisplay::TNoDisplay() {
    for (const char* name : DisplayVariables) {
        const char* value = std::getenv(name);
        // The flag tells an unset variable from one set to an empty text, so the destructor
        // restores just those that existed. Saved shares its index with DisplayVariables.
        Saved.emplace_back(value != nullptr, value != nullptr ? value : "");
        unsetenv(name);
    }
}

TNoDisplay::~TNoDisplay() {
    for (std::size_t i = 0; i < Saved.size(); ++i)
        if (Saved[i].first)
            setenv(DisplayVariables[i], Saved[i].second.c_str(), 1);
}

std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    // Signature (8 bytes), chunk length (4), chunk type (4), width (4) and height (4) make 24, so
    // both words read below lie inside the text.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        // Most significant byte first: 00 00 02 80 gives 2 * 256 + 128 = 640. The cast keeps a
        // byte of 0x80 or more from being sign-extended over the upper bits.
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}
