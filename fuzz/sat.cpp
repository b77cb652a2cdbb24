// The SAT device's answers ("session|code|...|Base64 document|..."), decoded by the component as after each
// command. The first byte picks the command; the rest is the device's answer, handed over by the component's
// hooks (the device library, the fake one, only serves the start-up).
#include "fuzz/Apoio.h"
#include "sat/DAZuSAT.h"
#include "sat/DAZuSATConfig.h"

#include <QStringList>

#include <exception>

namespace {

sat::TDAZuSAT &componente()
{
    static sat::TDAZuSAT *s = [] {
        auto *c = new sat::TDAZuSAT;
        c->SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
        c->SetNomeDLL(QStringLiteral(VANTORA_FUZZ_FAKESAT));
        c->OnGetcodigoDeAtivacao = [](QString &codigo) { codigo = QStringLiteral("12345678"); };
        c->OnGetsignAC = [](QString &s) { s = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"); };
        // The seeds' answers carry session 123456.
        c->OnGetNumeroSessao = [](int &n) { n = 123456; };
        c->ValidarNumeroSessaoResposta = true; // a wrong session is an error, not a query to the device
        c->Config().ide_CNPJ = QStringLiteral("16.587.149/0001-59");
        c->Config().emit_CNPJ = QStringLiteral("11.222.333/0001-81");
        c->Config().ide_numeroCaixa = 1;
        c->Config().infCFe_versaoDadosEnt = 0.08;
        c->Config().SetEhUTF8(true);
        c->Inicializar();
        return c;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::usaPastaTemporaria();
    componente();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const QByteArray resposta = fuzz::entrada(dados + 1, tamanho - 1);
    sat::TDAZuSAT &s = componente();
    const auto devolve = [&resposta](QByteArray &r) { r = resposta; };
    const auto devolveDados = [&resposta](const QByteArray &, QByteArray &r) { r = resposta; };
    s.OnEnviarDadosVenda = devolveDados;
    s.OnCancelarUltimaVenda = devolveDados;
    s.OnConsultarNumeroSessao = devolveDados;
    s.OnConsultaStatusOperacional = devolve;
    s.OnExtrairLogs = devolve;
    s.OnConsultarSAT = devolve;
    s.OnConsultarUltimaSessaoFiscal = devolve;
    try {
        switch (dados[0] % 7) {
        case 0: s.EnviarDadosVenda(QByteArrayLiteral("<CFe><infCFe versaoDadosEnt=\"0.08\"/></CFe>")); break;
        case 1: s.CancelarUltimaVenda(QByteArrayLiteral("CFe35240511222333000181599000040190001236543218"),
                                      QByteArrayLiteral("<CFeCanc/>")); break;
        case 2: s.ConsultarSAT(); break;
        case 3: s.ConsultarStatusOperacional(); break;
        case 4: s.ConsultarNumeroSessao(123455); break;
        case 5: s.ConsultarUltimaSessaoFiscal(); break;
        default: {
            QStringList linhas;
            s.ExtrairLogs(linhas);
        }
        }
    } catch (const std::exception &) {
        // an answer the component refuses
    }
    return 0;
}
