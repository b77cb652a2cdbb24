#pragma once
// Receipt-roll reports of text lines (the graphic tickets and accounts), 72 mm wide: each line below the one
// before, however many lines the one before took when its text wrapped.
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

namespace reports {
class Report;
}

namespace settings_print {

// A cell of a line in columns: its text, its width in design pixels (0 takes what the fixed ones leave) and
// its alignment. A cell wraps within its own width.
struct CelulaBobina {
    QString texto;
    double largura = 0;
    bool direita = false;
};

struct LinhaBobina {
    QString nome;  // the label's name (the cells are named nome_1, nome_2, ...)
    QString texto; // may hold report variables ("[sDataHora]")
    bool negrito = false;
    QVector<CelulaBobina> colunas; // when given, the line is these cells side by side and `texto` is not shown
    double tamanho = 0;            // font size in points; 0: 9 for bold lines, 8 for the others
};

// The widths of a roll report's line and of the gap between its cells, in design pixels.
double larguraBobina();
constexpr double EspacoCelulasBobina = 4;

// A line of a label at the left and its value at the right ("Sub Total:" ... "90,00").
LinhaBobina LinhaRotuloValor(const QString &nome, const QString &rotulo, const QString &valor, bool negrito = false);

std::unique_ptr<reports::Report> RelatorioBobina(const QString &titulo, const QList<LinhaBobina> &linhas);

} // namespace settings_print
