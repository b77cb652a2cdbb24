#pragma once
// Reader of fiscal XML by groups, fields and attributes. After AnalisarXml it reads the element
// tree: groups and fields are found by local name in any namespace, so quotes, line breaks,
// prefixes and attribute order do not matter. Without it (text fragments) it cuts the text of one
// group out of its enclosing group by searching for the start and end tags; a group is then
// assumed not to contain a nested element of its own name.
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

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

    // Parses Arquivo as XML (dfe::AnalisarXmlSeguro: no DTD, no entities); from then on, while
    // Arquivo keeps that text, the lookups read the tree. Group names match exactly, field names
    // without regard to case; the n-th group is the n-th element of that name inside the group of
    // the level above, in document order. Raises dfe::EDAZuXmlException for text that is not XML.
    void AnalisarXml();
    bool EmArvore() const;
    // Local name and namespace of the root element in tree mode; empty otherwise.
    QString RaizNome() const;
    QString RaizNamespace() const;
    // Local names of the elements (outermost first) that hold the current group in tree mode.
    QStringList CaminhoGrupo() const;

    // Saves Grupo and brings it back (Arquivo when nothing is saved).
    void GroupStore();
    void GroupRestore();

    // Conversion hook: may take over rCampo for a type, tag and raw content.
    using TConversao = std::function<bool(TdznTipoCampo, const QString &tag, const QString &conteudo, Valor &valor)>;
    static void DefinirConversao(TConversao conversao);

private:
    _xmlNode *arvoreNo(bool &usarArvore);
    QString conteudo(TdznTipoCampo Tipo, const QString &TAG, const QString &TAGparada, bool &decodificado);

    QStringList m_pilhaGrupos;
    std::vector<_xmlNode *> m_pilhaNos;
    std::shared_ptr<_xmlDoc> m_doc;
    QString m_textoArvore;
    QString m_grupoArvore;
    _xmlNode *m_atual = nullptr;
    std::array<_xmlNode *, NumeroNiveis> m_nos{};
};

} // namespace dfe
