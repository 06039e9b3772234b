#!/usr/bin/env python3
"""Writes data/catalog.json, the bundled sample catalog of velmor-catalogd.

Deterministic: the same script always writes the same file. Every title, magnet
link and address is invented. Run from anywhere:

    python3 data/generate_catalog.py

The sample mixes what the app has to cope with: both record forms (release
fields on the item itself, with `leechers` or `peers`; or a `variants` list of
one or more releases), items whose category is only on their releases, Russian
(lowercase Cyrillic) and foreign (lowercase Latin) titles, genre ids outside the
app's table, ratings from 0 up, and sizes in every size bucket, missing sizes and
the bucket edges 2048 and 10240 MB included.
"""

import json
import os
import random
import urllib.parse

SEED = 2276
PER_CATEGORY = 30
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "catalog.json")

CATEGORIES = [
    "Зарубежные фильмы",
    "Наши фильмы",
    "Зарубежные сериалы",
    "Наши сериалы",
    "Мультипликация",
    "Игры",
    "Софт",
    "Музыка",
]

MOVIE_GENRES = [28, 12, 35, 80, 99, 18, 10751, 14, 36, 27, 9648, 10749, 878, 10752, 53, 37]
SERIES_GENRES = [18, 80, 35, 9648, 10751, 10765, 10759, 10768, 10770]  # 10765 etc.: TV-only ids
ANIMATION_GENRES = [16, 10751, 12, 35, 14]

RU_ADJ = ["Тихий", "Последний", "Северный", "Долгий", "Белый", "Чужой", "Старый", "Ночной",
          "Холодный", "Дальний", "Зимний", "Красный", "Весёлый", "Ёлкин"]
RU_NOUN = ["берег", "рубеж", "перевал", "вокзал", "двор", "маяк", "полустанок", "гарнизон",
           "переулок", "ветер", "экипаж", "сад", "район", "дозор"]
EN_ADJ = ["Silent", "Broken", "Hidden", "Crimson", "Endless", "Lonely", "Golden", "Frozen",
          "Restless", "Distant", "Wild", "Hollow", "Bright", "Quiet"]
EN_NOUN = ["Harbor", "Signal", "Frontier", "Orchard", "Protocol", "Lighthouse", "Garden",
           "Voyage", "Kingdom", "Witness", "Engine", "Meadow", "Station", "Archive"]
RU_TOON = ["Ёжик и туман над рекой", "Приключения капитана Пуговки", "Котёнок по имени Шмель",
           "Волшебный трамвай", "Лесная почта", "Богатырь Ерёма", "Сказка о звёздном ките",
           "Три медвежонка", "Домовёнок Тиша", "Снежная крепость"]
EN_TOON = ["Paper Dragons", "The Clockwork Fox", "Moonlight Bakery", "Pebble and Pip",
           "Robots of Rainbow Street", "The Little Lantern", "Cloud Shepherds",
           "Captain Marmalade", "Whisker Island", "The Tin Comet"]
GAMES = ["Starfall Tactics", "Iron Valley", "Neon Drift 2", "Kingdom of Ash", "Deep Harbor",
         "Rune Forge", "Skyline Racer", "Frostbite Colony", "Отряд «Ястреб»", "Тайга: Выживание"]
SOFT = ["PhotoLab Studio", "OfficeWriter Pro", "VideoCut Editor", "Archive Master",
        "DiskClean Utility", "CodeBench IDE", "Звукорежиссёр 7", "Бухгалтерия Плюс",
        "Антивирус Щит", "Sound Mixer Suite"]
MUSIC = ["Ночные огни — Лучшее", "Северный хор — Концерт", "Electric Avenue — Greatest Hits",
         "Blue Harbor — Live in Oslo", "Весенний джаз — Сборник", "Orchestra of Dawn — Symphonies",
         "Гитарный вечер", "Synthwave Nights Collection", "Романсы — Антология",
         "Lo-Fi Study Beats"]

QUALITY = {
    "film": ["1080p WEB-DL", "2160p HDR", "720p BDRip", "DVDRip", "1080p BDRip"],
    "series": ["1080p WEB-DL", "720p WEBRip", "2160p WEB-DL"],
    "game": ["RePack", "Лицензия", "GOG"],
    "soft": ["x64", "x86/x64", "Portable"],
    "music": ["FLAC", "MP3 320 kbps", "AAC 256 kbps"],
}

OVERVIEWS = [
    "Небольшой город, одна ночь и тайна, о которой все молчат.",
    "История дружбы, прошедшей через годы и расстояния.",
    "Команда отправляется туда, откуда ещё никто не возвращался.",
    "Семейная хроника трёх поколений.",
    "Комедия положений с неожиданным финалом.",
    "",
]

# Size buckets in MB; "none" leaves the size out. Weights per kind of category.
BUCKET_RANGES = {"lt2": (300, 2047), "2_5": (2049, 5119), "5_10": (5120, 10239), "gt10": (10241, 60000)}
BUCKET_WEIGHTS = {
    "film": {"none": 1, "lt2": 3, "2_5": 4, "5_10": 3, "gt10": 2},
    "series": {"none": 1, "lt2": 1, "2_5": 3, "5_10": 4, "gt10": 4},
    "game": {"none": 1, "lt2": 1, "2_5": 2, "5_10": 3, "gt10": 5},
    "soft": {"none": 1, "lt2": 6, "2_5": 2, "5_10": 1, "gt10": 1},
    "music": {"none": 1, "lt2": 7, "2_5": 2, "5_10": 1, "gt10": 0},
}

DATE_FROM_MS = 1704067200000   # 2024-01-01
DATE_TO_MS = 1797292800000     # 2026-12-15


def kind_of(category):
    return {
        "Зарубежные фильмы": "film", "Наши фильмы": "film", "Мультипликация": "film",
        "Зарубежные сериалы": "series", "Наши сериалы": "series",
        "Игры": "game", "Софт": "soft", "Музыка": "music",
    }[category]


def size_text(size_mb):
    if size_mb < 1024:
        return "%d MB" % round(size_mb)
    return "%.1f GB" % (size_mb / 1024)


class Generator:
    def __init__(self):
        self.rng = random.Random(SEED)
        self.serial = 100000

    def pick_bucket(self, kind):
        weights = BUCKET_WEIGHTS[kind]
        return self.rng.choices(list(weights), weights=list(weights.values()))[0]

    def size_for(self, bucket):
        if bucket == "none":
            # Unknown size: either left out or sent as 0 with an empty text.
            return None if self.rng.random() < 0.5 else 0.0
        low, high = BUCKET_RANGES[bucket]
        # Whole megabytes most of the time, a fraction now and then.
        value = self.rng.randint(low, high)
        return value + 0.5 if self.rng.random() < 0.2 and value < high else float(value)

    def seeders(self):
        # Mostly tens, a long tail into the thousands, some dead releases.
        if self.rng.random() < 0.08:
            return 0
        return min(6000, int(self.rng.paretovariate(0.9) * 6))

    def release(self, title, category, kind, size_mb, year, with_category=True, peers=False):
        self.serial += self.rng.randint(1, 900)
        seeders = self.seeders()
        date_ms = self.rng.randint(DATE_FROM_MS, DATE_TO_MS)
        quality = self.rng.choice(QUALITY[kind])
        out = {
            "magnet": "magnet:?xt=urn:btih:%040x&dn=%s" % (
                self.rng.getrandbits(160), urllib.parse.quote("%s (%d) %s" % (title, year, quality))),
        }
        if size_mb is not None:
            out["size"] = size_text(size_mb) if size_mb > 0 else ""
        out["seeders"] = seeders
        out["peers" if peers else "leechers"] = self.rng.randint(0, max(3, seeders // 2))
        out["quality"] = quality
        out["detail_url"] = "https://tracker.velmor.example/t/%d" % self.serial
        if with_category:
            out["category"] = category
        out["date_ms"] = date_ms
        out["add_ms"] = date_ms + self.rng.randint(0, 36) * 3600 * 1000
        if size_mb is not None:
            out["size_mb"] = size_mb
        return out

    def title(self, category, index):
        rng = self.rng
        if category == "Наши фильмы" or category == "Наши сериалы":
            title = "%s %s" % (rng.choice(RU_ADJ), rng.choice(RU_NOUN))
            if category == "Наши сериалы":
                title += " (%d сезон)" % rng.randint(1, 4)
            return title
        if category in ("Зарубежные фильмы", "Зарубежные сериалы"):
            english = "%s %s" % (rng.choice(EN_ADJ), rng.choice(EN_NOUN))
            if index % 3 == 0:
                # The tracker style "Russian / Original": shorter Russian half, so the
                # lowercase Latin letters outnumber the Cyrillic ones.
                return "%s / The %s" % (rng.choice(RU_NOUN).capitalize(), english)
            if index % 10 == 1:
                return english.upper()   # capitals only: no lowercase letters at all
            return english
        pools = {
            "Мультипликация": (RU_TOON + EN_TOON, ["", " 2"]),
            "Игры": (GAMES, ["", ": Deluxe Edition", ": Complete Edition"]),
            "Софт": (SOFT, [" 2024", " 2025", " 2026"]),
            "Музыка": (MUSIC, ["", " (Remastered)", " (Live)"]),
        }
        pool, editions = pools[category]
        return pool[index % len(pool)] + editions[index // len(pool)]

    def genres(self, kind, category):
        rng = self.rng
        if category == "Мультипликация":
            return [16] + rng.sample([g for g in ANIMATION_GENRES if g != 16], rng.randint(0, 2))
        if kind == "film":
            return rng.sample(MOVIE_GENRES, rng.randint(1, 3))
        if kind == "series":
            return rng.sample(SERIES_GENRES, rng.randint(1, 3))
        if kind == "music":
            return [10402] if rng.random() < 0.5 else []
        return []

    def rating(self, kind):
        rng = self.rng
        if kind in ("game", "soft") or rng.random() < 0.12:
            return 0
        # One or two decimals, as the rating source gives them.
        return round(rng.uniform(4.5, 9.3), rng.choice([1, 1, 2]))

    def item(self, category, index, forced_size=None):
        rng = self.rng
        kind = kind_of(category)
        title = self.title(category, index)
        year = rng.randint(1995, 2026)
        best_size = forced_size if forced_size is not None else self.size_for(self.pick_bucket(kind))
        record = {
            "title": title,
            "poster_url": "https://img.velmor.example/posters/%d.jpg" % (self.serial + 7)
            if rng.random() < 0.1 else "",
            "category": category,
            "rating": self.rating(kind),
            "overview": rng.choice(OVERVIEWS) if kind in ("film", "series") else "",
            "genre_ids": self.genres(kind, category),
        }
        if index % 2 == 0:
            # Flat form: the one release's fields sit on the item itself.
            record.update(self.release(title, category, kind, best_size, year, with_category=False,
                                       peers=index % 4 == 0))
            return record
        count = 1 if index % 3 == 0 else rng.randint(2, 4)
        variants = [self.release(title, category, kind, best_size, year)]
        for _ in range(count - 1):
            variants.append(self.release(title, category, kind, self.size_for(self.pick_bucket(kind)), year))
        if index % 7 == 1:
            del record["category"]   # only the releases name the category
        record["variants"] = variants
        return record


def main():
    gen = Generator()
    records = []
    for number, category in enumerate(CATEGORIES):
        for index in range(PER_CATEGORY):
            # Bucket edges, placed on the first release of a few items.
            forced = None
            if index == 5 and number < 4:
                forced = 2048.0
            elif index == 8 and number < 4:
                forced = 10240.0
            records.append(gen.item(category, index, forced))
    with open(OUT, "w", encoding="utf-8") as out:
        json.dump({"results": records}, out, ensure_ascii=False, indent=1)
        out.write("\n")
    print("wrote %d records to %s" % (len(records), OUT))


if __name__ == "__main__":
    main()
