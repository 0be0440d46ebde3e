#include "platform/ChildProcess.h"

#include <QProcess>
#include <QStringList>

namespace {

// Destroying a QProcess ends its program by force. A program we let go of is therefore
// kept in an object that is never destroyed while the program runs: it frees itself
// once the program ends, and is left alone when ours ends first.
void LetGo(QProcess* p)
{
    if (p->state() == QProcess::NotRunning) {
        delete p;
        return;
    }
    p->disconnect();
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
}

}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() { Release(); }

Result ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments)
{
    Release();
    auto* p = new QProcess;
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProgram(QString::fromStdString(program));
    p->setArguments(args);
    p->start();
    if (!p->waitForStarted(-1)) {
        const std::string why = p->errorString().toStdString();
        delete p;
        return Result::Failure(why.empty() ? "the program could not be started" : why);
    }
    process_ = p;
    return Result::Success();
}

bool ChildProcess::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

int ChildProcess::ExitCode() const
{
    if (!process_)
        return -1;
    // The end of the program is noticed here at the latest, also without an event loop.
    if (process_->state() != QProcess::NotRunning)
        process_->waitForFinished(0);
    if (process_->state() != QProcess::NotRunning)
        return kStillActive;
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : 1;
}

int64_t ChildProcess::ProcessId() const { return process_ ? process_->processId() : 0; }

bool ChildProcess::AskToEnd(int waitMs)
{
    if (!process_)
        return true;
    if (Running()) {
        process_->terminate();
        process_->waitForFinished(waitMs);
    }
    const bool ended = !Running();
    Release();
    return ended;
}

void ChildProcess::Release()
{
    if (!process_)
        return;
    LetGo(process_);
    process_ = nullptr;
}
