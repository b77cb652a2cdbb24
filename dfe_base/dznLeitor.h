#pragma once
// Positional reader of fiscal XML text: cuts the text of one group out of its enclosing group by
// searching for the start and end tags, then reads fields and attributes of the current group.
// A group is assumed not to contain a nested element of its own name.
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dfe {

class TLeitor {
public:
    static constexpr int NumeroNiveis = 12; // level 0 is Arquivo

    QString Arquivo;
    QString Grupo;
    QStringList Nivel = QStringList(QList<QString>(NumeroNiveis));
    bool FloatIsIntString = false;

    // Loads Arquivo from a file: a byte-order mark chooses the encoding, otherwise UTF-8 when the
    // bytes are valid UTF-8, else Windows-1252; lines joined with CR LF. Raises on file errors.
    bool CarregarArquivo(const QString &CaminhoArquivo);
    // The item-th group TagInicio inside the group last extracted at level nivel-1; it becomes
    // Grupo and level nivel. Empty when absent.
    QString rExtrai(int nivel, const QString &TagInicio, const QString &TagFim = QString(), int item = 1);
    // One field of Grupo converted by its type; raises platform::EConvertError for an unreadable
    // date or time and platform::EDAZuException for the types that cannot be read.
    Valor rCampo(TdznTipoCampo Tipo, const QString &TAG, const QString &TAGparada = QString());
    QString rCampoCNPJCPF(const QString &TAGparada = QString());
    QString rAtributo(const QString &Atributo, const QString &Tag = QString());
    // 1-based position of the last occurrence of SubStr in S; 0 when none.
    static int PosLast(const QString &SubStr, const QString &S);

    // Saves Grupo and brings it back (Arquivo when nothing is saved).
    void GroupStore();
    void GroupRestore();

    // Conversion hook: may take over rCampo for a type, tag and raw content.
    using TConversao = std::function<bool(TdznTipoCampo, const QString &tag, const QString &conteudo, Valor &valor)>;
    static void DefinirConversao(TConversao conversao);

private:
    QStringList m_pilhaGrupos;
};

} // namespace dfe
