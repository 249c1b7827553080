-- Widens the downtime log's reason columns to the longest reason the station writes
-- ("Clean Up Start of Shift" is 23 characters). Run it once before the first station
-- that logs downtime (machines 10 and 21) starts; running it again changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0002-downtime-reasons.sql
-- A narrower column makes the server refuse the row (strict mode; the station keeps
-- it aside in its record queue with the server's reason) or cut the reason short.
SET NAMES utf8mb4;

ALTER TABLE `dtlogs`
  MODIFY `str_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `mat_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `rst_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `mech_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `qa_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `film_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `clean_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `co_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `resto_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `per_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `down_cod` VARCHAR(40) NOT NULL DEFAULT '',
  MODIFY `pro_cod` VARCHAR(40) NOT NULL DEFAULT '';
