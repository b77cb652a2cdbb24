-- 2.48: cancellation stamps
ALTER TABLE venda ADD COLUMN data_hora_cancelamento timestamp;
ALTER TABLE venda ADD COLUMN id_usuario_cancelamento integer;
ALTER TABLE mesa ADD COLUMN data_hora_cancelamento timestamp;
ALTER TABLE mesa ADD COLUMN id_usuario_cancelamento integer;
ALTER TABLE vendaitem ADD COLUMN data_hora_cancelamento timestamp;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.48.0.0', '2019-05-15', localtimestamp);
