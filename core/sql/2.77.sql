-- The cash session in which a returned item was registered (the session's returned-products report).
ALTER TABLE devolucaoitem ADD COLUMN IF NOT EXISTS id_caixa integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.77.0.0', '2026-12-18', localtimestamp);
