#pragma once
// A small reader of .xlsx workbooks: the cells of the first worksheet as text (shared strings, inline
// strings, numbers and booleans). Throws EDAZuException when the file is not a readable workbook.
#include <QMap>
#include <QString>

namespace platform {

class LeitorXlsx {
public:
    void abre(const QString &arquivo);
    void abreDados(const QByteArray &dados);

    // The highest row number that has a cell (1-based; 0 for an empty sheet).
    int linhas() const { return m_linhas; }
    // The text of a cell by column letter(s) and row ("A", 2); empty when there is none.
    QString celula(const QString &coluna, int linha) const;

    // The 1-based column of a column's letters ("A" 1, "AA" 27); 0 past the last column (XFD, 16384) or when
    // there are no letters. A cell reference, a row number or a shared text that cannot exist refuses the file.
    static int numeroColuna(const QString &letras);

private:
    QMap<int, QMap<int, QString>> m_celulas; // row -> column -> text
    int m_linhas = 0;
};

} // namespace platform
