#pragma once
// The SPED EFD ICMS/IPI file read back and checked against the published layout: fields per record, block and
// file counts, declared and referenced participants, items and units, whole CNPJ and CPF, one C190 per key,
// document totals equal to their C190 and C170, cancelled, denied and voided documents in their short form (the key
// of a cancelled or denied one of own issue, none for a voided number), each document of own issue once, one
// inventory line per item, no control characters.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport::sped {

// The file as lines of fields (the framing taken off), its bytes and the faults of its framing.
struct Arquivo {
    QList<QStringList> linhas; // fields without the framing
    QByteArray bytes;
    QStringList erros;

    QList<QStringList> registros(const QString &reg) const
    {
        QList<QStringList> r;
        for (const auto &l : linhas)
            if (l.first() == reg)
                r << l;
        return r;
    }
    bool contem(const QString &texto) const { return QString::fromLatin1(bytes).contains(texto); }
};

// Reads a file written by the program.
Arquivo le(const QString &caminho);
// Every rule of the layout the program's records touch; the list of faults found (empty when it passes).
QStringList confere(const Arquivo &a);

// A document of block C with its lines.
struct Documento {
    QStringList c100;
    QList<QStringList> itens, analiticos;
};
// The documents of block C by number.
QMap<QString, Documento> documentos(const Arquivo &a);
// VL_DOC .. VL_ICMS of a C100.
QStringList valores(const QStringList &c100);
// A money value of the file ("1234,56") in cents.
qint64 centavos(const QString &v);

} // namespace testsupport::sped
