#pragma once
// Text XML writer of the fiscal documents: groups and fields appended to one text, each value
// formatted by its field type and checked against the layout's limits. It never refuses a value:
// every breach becomes a line in ListaDeAlertas and the value is written all the same.
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <vector>

namespace dfe {

// A few pieces joined on the stack: names and ids built for one writer call without a heap string.
//     g.wGrupo(dfe::Junta(grupo, "Aliq"), dfe::Junta(letra, "02"));
class Junta {
public:
    template <typename... P>
    explicit Junta(const P &...partes)
    {
        (poe(QAnyStringView(partes)), ...);
    }
    QStringView view() const { return QStringView(m_buf.constData(), m_buf.size()); }
    operator QAnyStringView() const { return view(); }

private:
    void poe(QAnyStringView parte);
    QVarLengthArray<char16_t, 64> m_buf;
};

enum class TdznFormatoGravacao : uint8_t { fgXML, fgTXT };

struct TGeradorOpcoes {
    QChar DecimalChar = QLatin1Char('.');
    bool SomenteValidar = false;
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int NivelIdentacao = 0;
    int TamanhoIdentacao = 3;
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha;
};

class TGerador {
public:
    QString ArquivoFormatoXML;
    QString ArquivoFormatoTXT;
    QStringList LayoutArquivoTXT;
    QStringList ListaDeAlertas;
    TGeradorOpcoes Opcoes;
    QString Prefixo;
    QString IgnorarTagNivel;     // "|entry|entry|"
    QString IgnorarTagIdentacao; // "|entry|entry|"

    // One group tag; a TAG beginning with "/" closes a group. Attributes after the name are
    // written unchanged.
    void wGrupo(QAnyStringView TAG, QAnyStringView ID = {}, bool Identar = true);
    // One field. ocorrencias: 1 required, 0 optional, negative not written at all.
    // Names, ids and descriptions are views: literals cost no copy.
    void wCampo(TdznTipoCampo Tipo, QAnyStringView ID, QAnyStringView TAG, qint16 min, qint16 max,
                qint16 ocorrencias, const Valor &valor, QAnyStringView Descricao = {},
                bool ParseTextoXML = true, QAnyStringView Atributo = {});
    // "CNPJ" (id ID1) or "CPF" (id ID2) from one tax-id text: the tag given ("CNPJ" or "CPF", as
    // the value was read), otherwise chosen by the length of the value.
    void wCampoCNPJCPF(const QString &ID1, const QString &ID2, const QString &CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true, const QString &Tag = QString());
    // CNPJ of a party in country cPais (1058 is Brazil; elsewhere an empty element).
    void wCampoCNPJ(const QString &ID, const QString &CNPJ, int cPais, bool obrigatorio);
    void wAlerta(const QString &ID, const QString &TAG, const QString &Descricao, const QString &Alerta);
    void wTexto(const QString &Texto);
    // Saves the XML (UTF-8) or the TXT output, followed by a line break; raises on file errors.
    bool SalvarArquivo(const QString &CaminhoArquivo, TdznFormatoGravacao FormatoGravacao = TdznFormatoGravacao::fgXML);

    // Id of the last group (upper case).
    QString IDNivel() const { return QString(reinterpret_cast<const QChar *>(m_idNivel.constData()), m_idNivel.size()); }
    void setIDNivel(QStringView id);
    // The open groups as "<a><b>", for the alert lines.
    QString TagNivel() const { return QString(reinterpret_cast<const QChar *>(m_trilha.constData()), m_trilha.size()); }

    // TXT layout side: nothing fills LayoutArquivoTXT, so these keep only the group id.
    void gtNivel(const QString &ID);
    void gtCampo(const QString &Tag, const QString &ConteudoProcessado);
    void gtAjustarRegistros(const QString &ID);

private:
    // The entries of one "|entry|entry|" list, parsed again only when the list text changes.
    struct ListaEntradas {
        QString texto;
        std::vector<QStringView> entradas;
        quint64 iniciais[4] = {}; // the entries' first characters (low byte), to skip most texts at once
        const ListaEntradas &de(const QString &lista);
        // True when an entry starts the text, or starts a part of it after a '|'.
        bool comecaTexto(QStringView texto) const;
    };
    ListaEntradas m_ignorarNivel, m_ignorarIdentacao;
    // The trail's text and where each of its "<name>" entries starts.
    QVarLengthArray<char16_t, 256> m_trilha;
    QVarLengthArray<qsizetype, 32> m_inicios;
    QVarLengthArray<char16_t, 16> m_idNivel;

    // Blanks in front of an indented line.
    qsizetype recuo() const;
    void fechaTrilha(QStringView nome);
};

} // namespace dfe
