-- Keeps one row per record queue in vorn_delivered: the stations of this version
-- need only each queue's highest delivered record to refuse a batch sent twice, and
-- drop a queue's older rows themselves as they deliver. This clears what earlier
-- stations left (a row per batch, never removed). Run it once; running it again
-- changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0005-delivered-markers.sql
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS `vorn_delivered` (
  `queue_id` CHAR(32) NOT NULL,
  `first_seq` BIGINT NOT NULL,
  `last_seq` BIGINT NOT NULL,
  `delivered_at` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (`queue_id`, `first_seq`),
  KEY `vorn_delivered_last` (`queue_id`, `last_seq`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DELETE d FROM `vorn_delivered` d
  JOIN (SELECT `queue_id`, MAX(`first_seq`) AS `kept` FROM `vorn_delivered` GROUP BY `queue_id`) k
    ON d.`queue_id` = k.`queue_id` AND d.`first_seq` < k.`kept`;
