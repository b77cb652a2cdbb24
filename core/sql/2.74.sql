-- When an outgoing invoice was cancelled: the list filters by it and the print finds the cancellation event
-- under that month.
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS data_cancelamento timestamp;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.74.0.0', '2026-12-18', localtimestamp);
