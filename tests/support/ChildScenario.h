#pragma once
// Runs one test function of the running test program in a child process of its own, for tests
// whose scenario must start from a fresh process (RtAudio keeps its lists of devices per process;
// a killed server's clients leave state behind; the CPU time is then the scenario's alone). The
// child is told apart by an environment variable, which its test functions look at.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace ChildScenario {

struct Result
{
    // Ended by itself within the time, with exit code 0 and the function's PASS line.
    bool passed = false;
    bool hung = false;
    QByteArray output;
};

// Runs testFunction of testClass in a child with variable set to value; a scenario waits a few
// seconds at each step, and far longer than limitMs is a hang.
inline Result run(const char *testClass, const char *testFunction, const char *variable, const QString &value,
                  int limitMs = 240000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(testFunction)});
    Result r;
    if (!child.waitForStarted(10000)) {
        r.output = "the child did not start";
        return r;
    }
    const bool finished = child.waitForFinished(limitMs);
    r.output = child.readAll();
    if (!finished) {
        child.kill();
        child.waitForFinished();
        r.hung = true;
        r.output.prepend("the scenario hung:\n");
        return r;
    }
    r.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
               && r.output.contains(QByteArray("PASS   : ") + testClass + "::" + testFunction + "()");
    return r;
}

} // namespace ChildScenario
