#pragma once
// A small documentation tree in a temporary folder and a help configuration for it, for tests
// of the help windows. Needs kalvoro_help.
//
// HelpDocs writes real HTML pages and PNG images; makeHelpConfig() registers a configuration
// (Config::current) whose profile names the given documentation sets, without a profile file,
// so that a test decides every property. The test deletes the configuration, which clears the
// registration.

#include "Config.h"
#include "HelpProfile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

class HelpDocs
{
public:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString url(const QString &name) const { return QUrl::fromLocalFile(path(name)).toString(); }

    // A UTF-8 page with a title and a body (HTML); the folders are made as needed.
    QString page(const QString &name, const QString &title, const QString &body)
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&f);
            out.setCodec("UTF-8");
            out << "<html><head><meta charset=\"utf-8\"><title>" << title << "</title></head><body>" << body
                << "</body></html>";
        }
        return file;
    }

    // A small PNG of one colour.
    QString image(const QString &name, const QColor &colour, int side = 8)
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(colour);
        img.save(file, "PNG");
        return file;
    }

    QTemporaryDir dir;
};

struct HelpDocSet
{
    QString title;
    QString file;      // the documentation (content) file; only its folder matters to the window
    QString indexPage;
    QString icon;      // a resource name below ":/davirurad/assistant/images/", or a file path
};

inline assistantLib::Config *makeHelpConfig(const QMap<QString, QString> &properties,
                                            const QList<HelpDocSet> &sets = {})
{
    auto *config = new assistantLib::Config;
    config->helpProfile = new assistantLib::HelpProfile;
    config->helpProfile->kind = assistantLib::HelpProfile::FileProfile;
    config->helpProfile->properties = properties;
    for (const HelpDocSet &set : sets) {
        config->helpProfile->addDocFile(set.file, set.title);
        config->helpProfile->addDocIndexPage(set.title, set.indexPage);
        config->helpProfile->addDocIcon(set.title, set.icon);
        config->helpProfile->addDocImageDir(set.title, QString());
    }
    return config;
}
