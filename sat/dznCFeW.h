#pragma once
// Writer of the CF-e XML: the application's request or the full document.
#include "dfe_base/dznGerador.h"
#include "sat/dznCFe.h"

namespace sat::dznCFe {

// The writer's own options (the generator's text options live in TGerador::Opcoes).
struct TGeradorOpcoes {
    bool AjustarTagNro = true;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    dfe::TdznTagAssinatura GerarTagAssinatura = dfe::TdznTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
};

class TCFeW {
public:
    explicit TCFeW(TCFe &AOwner);

    dfe::TGerador Gerador;
    TGeradorOpcoes Opcoes;
    TCFe &CFe() const { return m_CFe; }

    // Appends the document to Gerador.ArquivoFormatoXML; true when no alert was recorded.
    bool GerarXml(bool ApenasTagsAplicacao);
    // Digits of the key followed by "-cfe.xml".
    QString ObterNomeArquivo() const;

private:
    void GerarInfCFe();
    void GerarIde();
    void GerarEmit();
    void GerarEmitEnderEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet();
    void GerarDetProd(int i);
    void GerarDetobsFiscoDet(int i);
    void GerarDetImposto(int i);
    void GerarDetImpostoICMS(int i);
    void GerarDetImpostoISSQN(int i);
    void GerarDetImpostoPIS(int i);
    void GerarDetImpostoPISST(int i);
    void GerarDetImpostoCOFINS(int i);
    void GerarDetImpostoCOFINSST(int i);
    void GerarTotal();
    void GerarTotalICMSTotal();
    void GerarTotalISSQNtot();
    void GerarDescAcrEntr();
    void GerarPagto();
    void GerarInfAdic();
    void GerarInfAdicObsFisco();
    void GerarCFeObsFisco();
    void GerarObsFisco(const TobsFiscoCollection &lista, const QString &idLista, const QString &idGrupo,
                       const QString &idTexto);

    // Occurrence of a field: as given in the full document; in the request only for the
    // application's own fields.
    qint16 doc(bool soCompleto, qint16 ocorrencia) const;

    TCFe &m_CFe;
    bool m_ApenasTagsAplicacao = false;
};

} // namespace sat::dznCFe
