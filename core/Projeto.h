#pragma once
// The session record: current company, user, open cash register, brand texts and mail account.
#include <QDateTime>
#include <QString>

namespace core {

struct Projeto {
    int iEmp = 0;
    QString sEmp;
    QString sEmpFantasia;
    int iUsuario = 0;
    QString sUsuario;
    QString sUsuarioCaixa;
    QString sLoginUsuario;
    QString sInfoDevSistema1, sInfoDevSistema2, sSiteDevSistema;
    QString sSoftwareHouse;
    bool bSalvaLayoutCons = false;
    bool bFiltroCreate = false;
    bool bUsaEntregaParcialMat = false;
    bool bUsaControleEstoque = false;
    bool bQualidade = false;
    int iMaterial = 0;
    double dEstoque = 0;
    double dReserva = 0;
    QString sFoneCliente;
    int iIDCaixa = 0;
    QDateTime dCaixaDataAbertura;
    QDateTime dCaixaHoraAbertura;
    int MailPort = 0;
    QString MailHost, MailUsername, MailPassword;
    QString dTEF_REQ, dTEF_REP, dTEF_VIAS;
    short dTEF_TIPO = 0;
    bool SincronizaNFCe = false;
    bool MonitorImpressao = false;
    QString BaseURL;
};

// The process-wide session record (starts empty; tests reset it with `RecProj() = {}`).
Projeto &RecProj();

} // namespace core
