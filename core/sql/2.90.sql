-- Outgoing NF-e the authority denied (status 12, "DENEGADA"): the protocol, the authority's reason and the moment
-- of the denial; the number is spent, so the invoice is neither edited nor sent again. Number ranges voided at the
-- authority (model 55 or 65, series, first and last number), kept for the SPED file (safe to run again).
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS protocolo_denegacao varchar(20);
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS motivo_denegacao varchar(255);
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS data_denegacao timestamp;

CREATE TABLE IF NOT EXISTS nfe_inutilizacao (
    id_inutilizacao serial NOT NULL,
    id_empresa integer NOT NULL,
    modelo integer NOT NULL,
    serie integer NOT NULL,
    numero_inicial integer NOT NULL,
    numero_final integer NOT NULL,
    ano integer NOT NULL,
    justificativa varchar(255),
    protocolo varchar(20),
    data_inutilizacao timestamp NOT NULL DEFAULT localtimestamp,
    CONSTRAINT pk_nfe_inutilizacao PRIMARY KEY (id_inutilizacao),
    CONSTRAINT uk_nfe_inutilizacao_faixa UNIQUE (id_empresa, modelo, serie, numero_inicial, numero_final)
);

CREATE OR REPLACE FUNCTION fn_situacoes(p_codigo integer) RETURNS varchar AS $$
    SELECT CAST(CASE p_codigo
        WHEN 0 THEN 'EM DIGITAÇÃO'
        WHEN 1 THEN 'FECHADA'
        WHEN 2 THEN 'CANCELADA'
        WHEN 3 THEN 'INATIVO'
        WHEN 4 THEN 'ATIVO'
        WHEN 5 THEN 'BLOQUEADO'
        WHEN 6 THEN 'EM ENTREGA'
        WHEN 7 THEN 'PAGO'
        WHEN 8 THEN 'ABERTA'
        WHEN 11 THEN 'AUTORIZADA'
        WHEN 12 THEN 'DENEGADA'
        WHEN 15 THEN 'FECHADA'
        WHEN 19 THEN 'RESERVADA'
        WHEN 21 THEN 'CONTA IMPRESSA'
        ELSE 'OUTROS'
    END AS varchar(100));
$$ LANGUAGE sql IMMUTABLE;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.90.0.0', '2026-12-19', localtimestamp);
