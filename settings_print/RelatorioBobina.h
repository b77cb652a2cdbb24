#pragma once
// Receipt-roll reports of text lines (the graphic tickets and accounts): one label per line, 72 mm wide.
#include <QList>
#include <QString>

#include <memory>

namespace reports {
class Report;
}

namespace settings_print {

struct LinhaBobina {
    QString nome;  // the label's name
    QString texto; // may hold report variables ("[sDataHora]")
    bool negrito = false;
};

std::unique_ptr<reports::Report> RelatorioBobina(const QString &titulo, const QList<LinhaBobina> &linhas);

} // namespace settings_print
