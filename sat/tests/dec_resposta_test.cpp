// Device answers, status texts, folder rules and settings of the SAT component.
#include "core/AppContext.h"
#include "sat/DAZuSAT.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sat;

namespace {

// One row pairs a raw answer with the values expected from it. Bars separate the parts, and a
// closing bar adds one more, empty part: "3|12000|Rede Configurada com Sucesso|||" counts six,
// "lixo" counts one and the empty text none.
struct CasoResposta {
    // Becomes the end of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char *nome;
    const char *resposta;
    // Compared as integers, so the device's leading zeros drop out ("04000" is 4000) and a part
    // that can't be read as a number, such as "x6000", is expected as 0. Error 0 stands both for
    // "0000" and for an answer without an error part.
    int sessao, codigo, erro;
    const char *mensagem;
    // The SEFAZ pair directly follows the message, so its position moves with it. Empty or absent
    // parts are expected as 0 and "".
    int codSefaz;
    const char *msgSefaz;
    int campos;
};

// Shapes of the device library's answers, by function: success, refusal, malformed.
const CasoResposta kRespostas[] = {
    {"AtivarSAT_ok", "123456|04000|Ativado corretamente|||", 123456, 4000, 0, "Ativado corretamente", 0, "", 6},
    {"AtivarSAT_csr", "123456|04006|Gerado CSR para o SAT|||MIIB3zCCAUgCAQAw", 123456, 4006, 0, "Gerado CSR para o SAT", 0, "", 6},
    {"AtivarSAT_recusa", "7|04003|SAT já ativado|||", 7, 4003, 0, "SAT já ativado", 0, "", 6},
    {"EnviarDadosVenda_ok",
     "000321|06000|0000|Emitido com sucesso + conteúdo notas.|||PENGZT4=|20240510143005|CFe35240511222333000181599000040190001236543218|137.43|12345678909|QQ==",
     321, 6000, 0, "Emitido com sucesso + conteúdo notas.", 0, "", 12},
    {"EnviarDadosVenda_rejeicao", "321|06010|1999|Erro de validação do conteúdo.|||", 321, 6010, 1999, "Erro de validação do conteúdo.", 0, "", 7},
    {"EnviarDadosVenda_sefaz", "321|06098|1098|SAT em processamento.|539|Duplicidade de CF-e|", 321, 6098, 1098, "SAT em processamento.",
     539, "Duplicidade de CF-e", 7},
    {"CancelarUltimaVenda_ok",
     "55|07000|0000|Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.|||PENGZUNhbmM+|20240510144512|CFe35240511222333000181599000040190001241122330|137.43|12345678909|QQ==",
     55, 7000, 0, "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.", 0, "", 12},
    {"CancelarUltimaVenda_recusa", "55|07007|1218|Chave de acesso inválida.|||", 55, 7007, 1218, "Chave de acesso inválida.", 0, "", 7},
    {"ConsultarSAT_ok", "998877|08000|SAT em operação|||", 998877, 8000, 0, "SAT em operação", 0, "", 6},
    {"TesteFimAFim_ok", "12|09000|Emitido com sucesso|||PENGZT4=|20240510143005|000001|CFe35240511222333000181599000040190001236543218", 12,
     9000, 0, "Emitido com sucesso", 0, "", 9},
    {"ConsultarStatusOperacional_ok",
     "5|10000|Resposta com Sucesso.|||900004019|DHCP|192.168.0.50|00:11:22:33:44:55|255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|"
     "CONECTADO|ALTO|4 Gbyte|120 Mbyte|20240510143005|01.00.00|00.08|0|352405|352405|20240510143005|20240510143005|20240101|20290101|0",
     5, 10000, 0, "Resposta com Sucesso.", 0, "", 28},
    {"ConsultarStatusOperacional_recusa", "5|10001|Código de ativação inválido.|||", 5, 10001, 0, "Código de ativação inválido.", 0, "", 6},
    {"ConsultarUltimaSessaoFiscal_vazia", "5|19003|Nenhuma sessão fiscal|||", 5, 19003, 0, "Nenhuma sessão fiscal", 0, "", 6},
    {"ConsultarNumeroSessao_naoexiste", "88|11003|Sessão não existe|||", 88, 11003, 0, "Sessão não existe", 0, "", 6},
    {"ConfigurarInterfaceDeRede_ok", "3|12000|Rede Configurada com Sucesso|||", 3, 12000, 0, "Rede Configurada com Sucesso", 0, "", 6},
    {"AssociarAssinatura_ok", "3|13000|Assinatura do AC Registrada|||", 3, 13000, 0, "Assinatura do AC Registrada", 0, "", 6},
    {"AtualizarSoftwareSAT_ok", "3|14000|Software Atualizado com Sucesso|||", 3, 14000, 0, "Software Atualizado com Sucesso", 0, "", 6},
    {"ExtrairLogs_ok", "3|15000|Transferência completa|||bG9n", 3, 15000, 0, "Transferência completa", 0, "", 6},
    {"BloquearSAT_ok", "3|16000|Equipamento SAT bloqueado com sucesso.|||", 3, 16000, 0, "Equipamento SAT bloqueado com sucesso.", 0, "", 6},
    {"DesbloquearSAT_ok", "3|17000|Equipamento SAT desbloqueado com sucesso.|||", 3, 17000, 0, "Equipamento SAT desbloqueado com sucesso.",
     0, "", 6},
    {"TrocarCodigo_ok", "3|18000|Código de ativação alterado com sucesso.|||", 3, 18000, 0, "Código de ativação alterado com sucesso.", 0,
     "", 6},
    {"ComunicarCertificado_ok", "3|05000|Certificado transmitido com sucesso|||", 3, 5000, 0, "Certificado transmitido com sucesso", 0, "",
     6},
    // Malformed and short answers.
    {"vazia", "", 0, 0, 0, "", 0, "", 0},
    {"sem_separador", "lixo", 0, 0, 0, "lixo", 0, "", 1},
    {"dois_campos", "123|06000", 123, 6000, 0, "123|06000", 0, "", 2},
    {"numeros_ilegiveis", "abc|x6000|msg|zz|sefaz", 0, 0, 0, "msg", 0, "sefaz", 5},
    {"cinco_campos_sem_erro", "1|06001|Código de ativação inválido|0|Sem SEFAZ", 1, 6001, 0, "Código de ativação inválido", 0, "Sem SEFAZ", 5},
    {"cinco_campos_com_erro", "1|06001|1000|Código de ativação inválido|", 1, 6001, 1000, "1|06001|1000|Código de ativação inválido|", 0,
     "", 5},
    {"erro_zeros_espacos", "9|06000| 0000 |Emitido|0|ok|x", 9, 6000, 0, "Emitido", 0, "ok", 7},
    {"erro_tres_digitos", "9|06000|123|Emitido|0|ok", 9, 6000, 0, "123", 0, "0", 6},
};

// Needs no state, since the test body builds a new answer object for each row. The instantiation
// puts Tabela/ before the suite name, which keeps these tests apart from the plain TEST that also
// uses Respostas.
class Respostas : public ::testing::TestWithParam<CasoResposta> {};

TEST_P(Respostas, AnswerFieldsAreRead)
{
    const CasoResposta &c = GetParam();
    TDAZuSATResposta r;
    // The rows hold UTF-8 with accented letters, so the input and the expected texts must go
    // through the same conversion to be comparable.
    r.SetRetornoStr(QString::fromUtf8(c.resposta));
    EXPECT_EQ(r.numeroSessao(), c.sessao);
    EXPECT_EQ(r.codigoDeRetorno(), c.codigo);
    // The third part counts as an error code when it has four digits after trimming: "1999" gives
    // 1999 and " 0000 " gives 0. "123" is a digit short, so it is taken as the message and the
    // error stays 0.
    EXPECT_EQ(r.codigoDeErro(), c.erro);
    // With an error code the message is the fourth part, otherwise the third. An answer too short
    // for its layout gives back the whole text: "123|06000" has two parts, and
    // "1|06001|1000|Código de ativação inválido|" has an error code but just five.
    EXPECT_EQ(r.mensagemRetorno(), QString::fromUtf8(c.mensagem));
    // In "321|06098|1098|SAT em processamento.|539|Duplicidade de CF-e|" the error code shifts the
    // pair to the fifth and sixth parts. In "9|06000|123|Emitido|0|ok" nothing shifts, so
    // "Emitido" is read as the code, giving 0, and "0" becomes the SEFAZ message.
    EXPECT_EQ(r.codigoSEFAZ(), c.codSefaz);
    EXPECT_EQ(r.mensagemSEFAZ(), QString::fromUtf8(c.msgSefaz));
    EXPECT_EQ(r.RetornoLst().size(), c.campos);
    // The raw text must survive parsing unchanged, blanks and empty parts included.
    EXPECT_EQ(r.RetornoStr(), QString::fromUtf8(c.resposta));
}

// Naming tests by row instead of by index makes a failure readable, as in
// Tabela/Respostas.AnswerFieldsAreRead/vazia.
INSTANTIATE_TEST_SUITE_P(Tabela, Respostas, ::testing::ValuesIn(kRespostas),
                         [](const auto &info) { return std::string(info.param.nome); });

// Reuses one object, unlike the table test. The first answer sets error 1098 and SEFAZ code 539;
// the second has neither part, so a value that isn't reset before parsing would show up here.
TEST(Respostas, ANewAnswerReplacesEverythingOfTheLastOne)
{
    TDAZuSATResposta r;
    r.SetRetornoStr(QStringLiteral("321|06098|1098|SAT em processamento.|539|Duplicidade|"));
    r.SetRetornoStr(QStringLiteral("5|08000"));
    EXPECT_EQ(r.codigoDeErro(), 0);
    EXPECT_EQ(r.codigoSEFAZ(), 0);
    EXPECT_TRUE(r.mensagemSEFAZ().isEmpty());
    EXPECT_EQ(r.mensagemRetorno(), QStringLiteral("5|08000"));
}

TEST(StatusTextos, ConvertersFollowTheirTables)
{
    bool ok = false;
    EXPECT_EQ(TDAZuSATStatus::StrToStatusLan(ok, QStringLiteral("conectado")), TDAZuSATStatusLan::lanCONECTADO);
    // A text outside the table falls back to not connected.
    EXPECT_EQ(TDAZuSATStatus::StrToStatusLan(ok, QStringLiteral("DESLIGADO")), TDAZuSATStatusLan::lanNAO_CONECTADO);
    EXPECT_EQ(TDAZuSATStatus::StatusLanToStr(TDAZuSATStatusLan::lanNAO_CONECTADO), QStringLiteral("NAO_CONECTADO"));

    EXPECT_EQ(TDAZuSATStatus::StrToNivelBateria(ok, QStringLiteral("medio")), TDAZuSATNivelBateria::batMEDIO);
    EXPECT_TRUE(ok);
    // An unknown level still returns a usable value, batALTO, so the caller has to look at ok to
    // tell it from a real "ALTO".
    EXPECT_EQ(TDAZuSATStatus::StrToNivelBateria(ok, QStringLiteral("CHEIO")), TDAZuSATNivelBateria::batALTO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TDAZuSATStatus::NivelBateriaToStr(TDAZuSATNivelBateria::batBAIXO), QStringLiteral("BAIXO"));

    EXPECT_EQ(TDAZuSATStatus::StrToEstadoOperacao(ok, QStringLiteral("bloqueio_autonomo")), 3);
    EXPECT_TRUE(ok);
    // Same rule as for the battery: a fallback value, here 0, with ok set to false.
    EXPECT_EQ(TDAZuSATStatus::StrToEstadoOperacao(ok, QStringLiteral("OUTRO")), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TDAZuSATStatus::EstadoOperacaoToStr(4), QStringLiteral("BLOQUEIO_DESATIVACAO"));
    // A number outside the table gives an empty text instead of an exception.
    EXPECT_TRUE(TDAZuSATStatus::EstadoOperacaoToStr(7).isEmpty());
}

TEST(StatusTextos, TimestampsOfTheDevice)
{
    // Fourteen digits are read as year, month, day, hour, minute and second. Eight digits, as in
    // the next check, are a date alone and give midnight.
    EXPECT_EQ(LerTimestampSAT(QStringLiteral("20240510143005")), QDateTime(QDate(2024, 5, 10), QTime(14, 30, 5)));
    EXPECT_EQ(LerTimestampSAT(QStringLiteral("20290101")), QDateTime(QDate(2029, 1, 1), QTime(0, 0)));
    // Month 13 has the right length but is no date; the result is an invalid QDateTime, as for
    // plain words and for an empty text.
    EXPECT_FALSE(LerTimestampSAT(QStringLiteral("20241310143005")).isValid());
    EXPECT_FALSE(LerTimestampSAT(QStringLiteral("ontem")).isValid());
    EXPECT_FALSE(LerTimestampSAT(QString()).isValid());
}

TEST(Config, CodePageAndClear)
{
    TDAZuSAT s;
    TDAZuSATConfig &c = s.Config();
    c.PaginaDeCodigo = 1252;
    // Switching UTF-8 off leaves another code page alone, so 1252 stays. Further down, the same
    // call made while the page is 65001 sets it to 0.
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo, 1252);
    c.SetEhUTF8(true);
    EXPECT_EQ(c.PaginaDeCodigo, 65001);
    EXPECT_TRUE(c.EhUTF8());
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo, 0);

    c.emit_CNPJ = QStringLiteral("x");
    c.ide_numeroCaixa = 4;
    c.infCFe_versaoDadosEnt = 0.08;
    c.PaginaDeCodigo = 65001;
    // Clear goes back to defaults, which aren't all zero: the data version returns to 0.07 and the
    // environment to homologation.
    c.Clear();
    EXPECT_TRUE(c.emit_CNPJ.isEmpty());
    EXPECT_EQ(c.ide_numeroCaixa, 0);
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(c.ide_tpAmb, dfe::TdznTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.PaginaDeCodigo, 65001); // Clear keeps the code page
}

// Fixes the application folder and the clock, so that default folders and date levels give the
// same paths on each run. Both are set through free functions outside the component, hence the
// reset in TearDown.
class CalcPathTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::setAppDir(dir.path());
        // Undated paths therefore fall in 202405.
        core::setRelogio([] { return QDateTime(QDate(2024, 5, 10), QTime(14, 30)); });
    }
    void TearDown() override
    {
        // Without this, the temporary folder and the fixed clock would stay in place for tests
        // that run later in the same process.
        core::setAppDir(QString());
        core::setRelogio(nullptr);
    }
    QTemporaryDir dir;
    TDAZuSAT sat;
};

TEST_F(CalcPathTeste, DefaultFoldersAreKeptOnceComputed)
{
    auto &a = sat.ConfigArquivos();
    EXPECT_EQ(a.PastaEnvio(), dir.path() + QStringLiteral("/Enviado"));
    // Moves the application folder after the first read. PastaEnvio keeps the value already
    // computed, while PastaCFeCancelamento is read for the first time here and so starts from the
    // new folder.
    core::setAppDir(dir.path() + QStringLiteral("/outro"));
    EXPECT_EQ(a.PastaEnvio(), dir.path() + QStringLiteral("/Enviado"));
    EXPECT_EQ(a.PastaCFeCancelamento(), dir.path() + QStringLiteral("/outro/Cancelamentos"));
    // An explicit folder loses its outer blanks and its trailing slashes.
    a.SetPastaCFeVenda(QStringLiteral("  /dados/vendas//  "));
    EXPECT_EQ(a.PastaCFeVenda(), QStringLiteral("/dados/vendas"));
}

TEST_F(CalcPathTeste, LevelsOfTheFolderRules)
{
    auto &a = sat.ConfigArquivos();
    // Differs from the fixture's clock, so a path built from the wrong date would be noticed.
    const QDateTime dia(QDate(2023, 2, 7), QTime(9, 0));
    struct Caso {
        bool cnpj, modelo, ano, mes, dia;
        const char *cnpjDoc;
        const char *esperado;
    } casos[] = {
        {false, false, false, false, false, "", "/base/"},
        {true, false, false, true, false, "11.222.333/0001-81", "/base/11222333000181/202302/"},
        {true, true, true, true, true, "11222333000181", "/base/11222333000181/CFe/2023/02/07/"},
        {false, false, false, false, true, "", "/base/202302/07/"},
        {false, false, true, false, false, "", "/base/2023/"},
        {true, false, false, false, false, "", "/base/99888777000166/"},
    };
    // Used when the CNPJ level is on and the document brings no CNPJ, as in the last row.
    sat.Config().emit_CNPJ = QStringLiteral("99.888.777/0001-66");
    for (const Caso &c : casos) {
        a.SepararPorCNPJ = c.cnpj;
        a.SepararPorModelo = c.modelo;
        a.SetSepararPorAno(c.ano);
        a.SetSepararPorMes(c.mes);
        // The day is only switched on here. After a row with the day on, the next row's
        // SetSepararPorMes(false) comes with the day level gone, so the order of rows and of these
        // setters matters.
        if (c.dia)
            a.SetSepararPorDia(true);
        // Levels follow the order CNPJ digits, model, date, with a closing slash. Year and month
        // together give 2023/02, the month alone gives 202302, and the day brings the month with
        // it: the fourth row sets just the day and gets 202302/07.
        EXPECT_EQ(a.CalcPath(QStringLiteral("/base"), QString::fromLatin1(c.cnpjDoc), dia), QString::fromLatin1(c.esperado))
            << c.esperado;
    }
    // No document CNPJ and no issuer CNPJ: no level.
    sat.Config().emit_CNPJ.clear();
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = false;
    a.SetSepararPorAno(false);
    a.SetSepararPorMes(false);
    // With the month off, the day reads as off too, though it was never set to false here.
    EXPECT_FALSE(a.SepararPorDia());
    EXPECT_EQ(a.CalcPath(QStringLiteral("/base"), QString(), dia), QStringLiteral("/base/"));
    // A zero date takes the clock's.
    a.SetSepararPorMes(true);
    EXPECT_EQ(a.CalcPath(QStringLiteral("/base"), QString(), QDateTime()), QStringLiteral("/base/202405/"));
}

TEST_F(CalcPathTeste, HookMayChangeTheFolder)
{
    auto &a = sat.ConfigArquivos();
    a.SepararPorCNPJ = true;
    QString cnpjVisto;
    // The hook gets the path with the CNPJ level already in it, and the CNPJ as bare digits. The
    // closing slash follows whatever the hook appends.
    sat.OnCalcPath = [&](QString &p, const QString &cnpj, const QDateTime &) {
        cnpjVisto = cnpj;
        p += QStringLiteral("/extra");
    };
    EXPECT_EQ(a.CalcPath(QStringLiteral("/base"), QStringLiteral("11.222.333/0001-81"), QDateTime()),
              QStringLiteral("/base/11222333000181/extra/"));
    EXPECT_EQ(cnpjVisto, QStringLiteral("11222333000181"));
}

} // namespace
