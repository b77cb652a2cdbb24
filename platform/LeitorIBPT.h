#pragma once
// Reader of the approximate-tax table published by IBPT: one CSV file per state, ";"-separated, fields
// optionally in double quotes, a header line, 13 fields a line:
// codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;chave;versao;fonte
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

#include <stdexcept>

namespace platform {

struct RegistroIBPT {
    QString codigo;    // NCM or service code, trimmed
    QString ex;        // exception code, trimmed
    int tipo = 0;      // code type of the table
    QString descricao; // as published
    // Percentages as exact decimal text with a point ("12.34"); an unreadable number reads "0".
    QString aliqNacional, aliqImportado, aliqEstadual, aliqMunicipal;
};

struct TabelaIBPT {
    QVector<RegistroIBPT> registros;
    // From the first data line.
    QDate vigenciaInicio, vigenciaFim;
    QString chave, versao, fonte;
};

class ErroLeituraIBPT : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the file's bytes (UTF-8, or Windows-1252 when not valid UTF-8). A line with a blank type or without
// 13 fields is skipped; an empty line ends the reading. A file without even a header line is an error.
TabelaIBPT LerTabelaIBPT(const QByteArray &conteudo);
// The same from a file; a file that cannot be read is an error.
TabelaIBPT LerArquivoIBPT(const QString &caminho);

// The fields of one line: ";"-separated, each optionally in double quotes ("" inside quotes is one quote).
QStringList CamposLinhaIBPT(const QString &linha);

} // namespace platform
