// NF-e settings: defaults, setters, the settings file (the CSC never in clear) and folders.
#include "msg_Apoio.h"

#include "dfe_base/DAZuDFeIni.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConfiguracoes.h"

#include <QDir>
#include <QTemporaryDir>

using namespace nfe;

TEST(CfgNFe, ValoresIniciais)
{
    TDAZuNFe comp;
    TConfiguracoesNFe &c = comp.Configuracoes();
    EXPECT_EQ(c.Geral().ModeloDF(), TdznModeloDF::moNFe);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(c.Geral().VersaoDF(), TdznVersaoDF::ve400);
    EXPECT_EQ(c.Geral().VersaoQRCode, TdznVersaoQrCode::veqr200);
    EXPECT_TRUE(c.Geral().CamposFatObrigatorios);
    EXPECT_EQ(c.Geral().ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtNunca);
    EXPECT_EQ(c.SessaoIni, QStringLiteral("NFe"));
    EXPECT_EQ(c.WebServices().ResourceName, QStringLiteral("DAZuNFeServicos"));
    EXPECT_FALSE(c.Arquivos().SalvarEvento);
    EXPECT_EQ(comp.GetNomeModeloDFe(), QStringLiteral("NFe"));

    // A settings object created without a component must start with the same resource name and
    // model, so these defaults cannot depend on TDAZuNFe.
    TConfiguracoesNFe solta;
    EXPECT_EQ(solta.WebServices().ResourceName, QStringLiteral("DAZuNFeServicos"));
    EXPECT_EQ(solta.Geral().ModeloDFCodigo(), 55);
}

TEST(CfgNFe, Setters)
{
    TConfiguracoesNFe c;
    c.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 65);
    // The identifier is kept as six digits: "12" is padded to 000012, blanks around " 7 " are
    // ignored, text that is not a number becomes 000000, and a value already six digits long is
    // unchanged.
    struct {
        const char *entrada, *idCsc;
    } ids[] = {{"12", "000012"}, {"abc", "000000"}, {"000001", "000001"}, {" 7 ", "000007"}};
    for (const auto &i : ids) {
        c.Geral().SetIdCSC(QString::fromLatin1(i.entrada));
        EXPECT_EQ(c.Geral().IdCSC(), QString::fromLatin1(i.idCsc)) << i.entrada;
    }
    c.Geral().SetCSC(QStringLiteral(" ABC "));
    EXPECT_EQ(c.Geral().CSC(), QStringLiteral("ABC"));

    // The copy starts with defaults, so each value checked below can only have come through
    // Assign. The values are spread over Geral, Arquivos and WebServices to show that all three
    // sections are copied.
    TConfiguracoesNFe copia;
    c.Geral().VersaoQRCode = TdznVersaoQrCode::veqr100;
    c.Arquivos().PathEvento = QStringLiteral("/eventos");
    c.Arquivos().SalvarApenasNFeProcessadas = true;
    c.WebServices().SetUF(QStringLiteral("MG"));
    copia.Assign(c);
    EXPECT_EQ(copia.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(copia.Geral().CSC(), QStringLiteral("ABC"));
    // The last entry of the table above, " 7 ", is the one still in force.
    EXPECT_EQ(copia.Geral().IdCSC(), QStringLiteral("000007"));
    EXPECT_EQ(copia.Geral().VersaoQRCode, TdznVersaoQrCode::veqr100);
    EXPECT_EQ(copia.Arquivos().PathEvento, QStringLiteral("/eventos"));
    EXPECT_TRUE(copia.Arquivos().SalvarApenasNFeProcessadas);
    EXPECT_EQ(copia.WebServices().UF(), QStringLiteral("MG"));
}

TEST(CfgNFe, ArquivoDeConfiguracoesNuncaGuardaOCSCEmClaro)
{
    const QString segredo = QStringLiteral("SEGREDO-DO-CSC-0123456789ABCDEF");
    TConfiguracoesNFe c;
    c.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    c.Geral().SetVersaoDF(TdznVersaoDF::ve310);
    c.Geral().SetIdCSC(QStringLiteral("2"));
    c.Geral().SetCSC(segredo);
    c.Geral().ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSomenteHomologacao;
    c.Geral().AtualizarXMLCancelado = true;
    c.Arquivos().PathNFe = QStringLiteral("/dados/nfe");
    c.Arquivos().SalvarEvento = true;

    // Without a cipher key no CSC is written at all.
    dfe::TMemIniFile semChave;
    c.GravarIni(semChave);
    EXPECT_FALSE(semChave.ValueExists(QStringLiteral("NFe"), QStringLiteral("CSC")));
    // Searches the whole file text as well as the key, so the secret cannot slip out under another
    // name.
    EXPECT_FALSE(semChave.GetStrings().join('\n').contains(segredo));

    c.ChaveCryptINI = QByteArray("chave-da-instalacao");
    dfe::TMemIniFile ini;
    c.GravarIni(ini);
    const QString texto = ini.GetStrings().join('\n');
    EXPECT_FALSE(texto.contains(segredo));
    // Base64 is an encoding that anyone can reverse, so the secret must not appear in that form
    // either.
    EXPECT_FALSE(texto.contains(QString::fromLatin1(segredo.toUtf8().toBase64())));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("NFe"), QStringLiteral("CSC")));
    // This option is stored under TagNT2018005 and not under its field name; renaming the key
    // would lose the setting in files already written.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("TagNT2018005")), 2);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("NFe"), QStringLiteral("ForcarGerarTagRejeicao938")));
    // Enumerations are stored by number and not by their fiscal codes: NFC-e is 1 here, not 65,
    // and version 3.10 is 2. Reordering the enumerators would change the meaning of existing
    // files.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("ModeloDF")), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("VersaoDF")), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("IdCSC")), QStringLiteral("000002"));

    TConfiguracoesNFe lida;
    // The key must be set before LerIni, which needs it to recover the CSC while it loads.
    lida.ChaveCryptINI = c.ChaveCryptINI;
    lida.LerIni(ini);
    EXPECT_EQ(lida.Geral().CSC(), segredo);
    EXPECT_EQ(lida.Geral().IdCSC(), QStringLiteral("000002"));
    EXPECT_EQ(lida.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(lida.Geral().VersaoDF(), TdznVersaoDF::ve310);
    EXPECT_EQ(lida.Geral().ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtSomenteHomologacao);
    EXPECT_TRUE(lida.Geral().AtualizarXMLCancelado);
    EXPECT_EQ(lida.Arquivos().PathNFe, QStringLiteral("/dados/nfe"));
    EXPECT_TRUE(lida.Arquivos().SalvarEvento);

    // Another key does not open it.
    TConfiguracoesNFe outra;
    outra.ChaveCryptINI = QByteArray("outra-chave");
    outra.LerIni(ini);
    // Only inequality is required: the test does not fix what a wrong key yields, just that it is
    // not the secret.
    EXPECT_NE(outra.Geral().CSC(), segredo);
}

TEST(CfgNFe, Pastas)
{
    QTemporaryDir tmp;
    TDAZuNFe comp;
    TConfiguracoesNFe &c = comp.Configuracoes();
    c.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    c.Arquivos().PathNFe = tmp.path() + QStringLiteral("/docs");
    c.Arquivos().PathInu = tmp.path() + QStringLiteral("/inu");
    c.Arquivos().PathEvento = tmp.path() + QStringLiteral("/eventos");
    c.Arquivos().AdicionarLiteral = true;

    // Without a model argument the configured one, NFC-e, names the subfolder. An explicit 55
    // overrides it, and 99, which matches neither model, adds no subfolder in this setup.
    EXPECT_EQ(c.Arquivos().GetPathNFe(), tmp.path() + QStringLiteral("/docs/NFCe"));
    EXPECT_EQ(c.Arquivos().GetPathNFe({}, {}, {}, 55), tmp.path() + QStringLiteral("/docs/NFe"));
    EXPECT_EQ(c.Arquivos().GetPathNFe({}, {}, {}, 99), tmp.path() + QStringLiteral("/docs"));
    EXPECT_EQ(c.Arquivos().GetPathInu(), tmp.path() + QStringLiteral("/inu/Inu"));
    const QString ev = c.Arquivos().GetPathEvento(dfe::TdznTpEvento::teCancelamento);
    EXPECT_EQ(ev, tmp.path() + QStringLiteral("/eventos/Evento/") + dfe::TpEventoToDescStr(dfe::TdznTpEvento::teCancelamento));
    // Nothing else in the test creates this folder, so asking for the path must also create it.
    EXPECT_TRUE(QDir(ev).exists());

    TDAZuNFe comp2;
    TConfiguracoesNFe &c2 = comp2.Configuracoes();
    c2.Geral().SetModeloDF(TdznModeloDF::moNFCe);
    c2.Arquivos().PathNFe = tmp.path() + QStringLiteral("/m");
    c2.Arquivos().SepararPorModelo = true;
    // With SepararPorModelo on and AdicionarLiteral left alone, the folder follows the configured
    // model: the same 99 that added nothing above now gives NFCe.
    EXPECT_EQ(c2.Arquivos().GetPathNFe({}, {}, {}, 99), tmp.path() + QStringLiteral("/m/NFCe"));
}
