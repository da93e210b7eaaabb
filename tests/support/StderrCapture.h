#pragma once
// Captures what the code under test writes to the standard error stream (C stdio and the file
// descriptor alike) while it lives, into a temporary file; text() ends the capture and gives it.
// Given stdout and its descriptor, it captures the standard output stream instead.

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class StderrCapture
{
public:
    explicit StderrCapture(FILE *captured = stderr, int capturedFd = STDERR_FILENO)
        : stream(captured), fd(capturedFd)
    {
        file.open();
        std::fflush(stream);
        saved = ::dup(fd);
        ::dup2(file.handle(), fd);
    }
    ~StderrCapture() { restore(); }

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stream);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }

    FILE *stream;
    int fd;
    QTemporaryFile file;
    int saved = -1;
};
