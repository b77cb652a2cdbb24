#pragma once
// The terminal of a test pointed at a FakeSefaz: the address table and the schema folder under the application
// folder, the client certificate with its password, the CA bundle, SP in homologation; and the company and user
// the NF-e screens of a test work for.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>

namespace testsupport {

// False when the address table or the schema folder link could not be made.
inline bool apontaTerminalParaFakeSefaz(const FakeSefaz &sefaz)
{
    namespace chaves = settings_print::chaves;
    QFile ini(core::appPath(QStringLiteral("DAZuNFeServicos.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(sefaz.tabelaServicos(QStringLiteral("SP")).toUtf8()) < 0)
        return false;
    ini.close();
    QDir().mkpath(core::appPath(QStringLiteral("NFe")));
    QString schemas = FakeSefaz::pastaSchemas();
    schemas.chop(1);
    if (!QFile::link(schemas, core::appPath(QStringLiteral("NFe/Schemas"))))
        return false;
    chaves::EDNFCECAMINHOCERTIFICADO.gravar(FakeSefaz::clientP12());
    chaves::EDNFCESENHACERTIFICADO.gravar(QString::fromUtf8(FakeSefaz::clientP12Senha()));
    chaves::CBNFCEUF.gravar(QStringLiteral("SP"));
    chaves::RGNFCETIPOAMB.gravar(1);
    chaves::EDNFCEARQUIVOCA.gravar(FakeSefaz::caBundle());
    return true;
}

// Company 1 with the client certificate's CNPJ in the city of Sao Paulo (IBGE 3550308; city 99351 has no code),
// user 7 allowed to the NF-e screens, and the session record of both.
inline void empresaDaNFeDeTeste()
{
    db().execRaw(QStringLiteral(
        "delete from usuarios where usu_001 = 7; "
        "insert into usuarios (usu_001, usu_002, usu_003, sit_001, b_acesso_nfe) values (7, 'ANA', 'ANA', 4, true); "
        "insert into estados (est_001, est_002, est_003) values (9935, 'SAO PAULO', 'SP') on conflict do nothing; "
        "insert into cidades (cid_001, cid_002, est_001, cid_003) values (99350, 'SAO PAULO', 9935, '3550308'), "
        "  (99351, 'SEM CODIGO', 9935, null) on conflict do nothing; "
        "update empresas set emp_002 = 'RESTAURANTE TESTE LTDA', emp_004 = '11.222.333/0001-81', cid_001 = 99350 "
        "  where emp_001 = 1"));
    core::RecProj() = core::Projeto{};
    core::RecProj().iEmp = 1;
    core::RecProj().iUsuario = 7;
}

} // namespace testsupport
