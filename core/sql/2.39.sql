-- 2.39: tables no longer carry an environment in the original layout. The environment screen still
-- keeps one environment per table in mesa.ambiente, so the column stays.

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.39.0.0', '2018-05-07', localtimestamp);
