import { afterEach, describe, expect, it } from 'vitest';
import { day_in_zone, day_start_utc, day_text, forget_formatters, hour_in_zone } from './calendar-day';

const Real = Intl.DateTimeFormat;

type Engine = (options: Intl.DateTimeFormatOptions | undefined) => Intl.DateTimeFormat;

/** Puts in an engine whose formatter is built by `make`, whatever locale the caller asks for. */
function use_engine(make: Engine) {
  const Fake = function (_locale?: string | string[], options?: Intl.DateTimeFormatOptions) {
    return make(options);
  } as unknown as typeof Intl.DateTimeFormat;
  Object.assign(Fake, { supportedLocalesOf: Real.supportedLocalesOf });
  Intl.DateTimeFormat = Fake;
  forget_formatters();
}

afterEach(() => {
  Intl.DateTimeFormat = Real;
  forget_formatters();
});

// Each engine answers a different text or order for the same instant.
const ENGINES: [string, Engine][] = [
  ['the asked locale', (o) => new Real('en-US', o)],
  ...['en-CA', 'de-DE', 'ja-JP', 'ar-EG', 'th-TH', 'fa-IR', 'hi-IN-u-nu-deva'].map((l): [string, Engine] => [`locale data of ${l}`, (o) => new Real(l, o)]),
  [
    'a slash-dated text and reversed parts',
    (o) => {
      const real = new Real('en-US', o);
      return {
        format: () => '12/16/2026',
        formatToParts: (d?: Date | number) => [...real.formatToParts(d)].reverse(),
        resolvedOptions: () => real.resolvedOptions(),
      } as unknown as Intl.DateTimeFormat;
    },
  ],
];

const NO_PARTS: Engine = (o) => {
  const real = new Real('en-US', o);
  return { format: (d?: Date | number) => real.format(d), resolvedOptions: () => real.resolvedOptions() } as unknown as Intl.DateTimeFormat;
};

// [instant, zone, day, hour]; the last rows sit just either side of a midnight or a clock change.
const INSTANTS: [string, string, string, number][] = [
  ['2026-12-16T14:05:00Z', 'UTC', '2026-12-16', 14],
  ['2026-12-16T23:30:00Z', 'Asia/Tokyo', '2026-12-17', 8],
  ['2026-12-16T07:59:00Z', 'America/Los_Angeles', '2026-12-15', 23],
  ['2026-12-16T18:40:00Z', 'Asia/Kolkata', '2026-12-17', 0],
  ['2026-12-16T10:00:00Z', 'Pacific/Kiritimati', '2026-12-17', 0],
  ['2026-12-16T10:59:00Z', 'Pacific/Pago_Pago', '2026-12-15', 23],
  ['2026-10-24T22:30:00Z', 'Europe/Berlin', '2026-10-25', 0],
  ['2026-10-25T01:00:00Z', 'Europe/Berlin', '2026-10-25', 2],
  ['2026-12-31T23:30:00Z', 'UTC', '2026-12-31', 23],
];

describe('day_in_zone', () => {
  describe.each(ENGINES)('with %s', (_name, engine) => {
    it.each(INSTANTS)('%s in %s is %s at hour %i', (at, zone, day, hour) => {
      use_engine(engine);
      expect(day_in_zone(new Date(at), zone)).toBe(day);
      expect(hour_in_zone(Date.parse(at), zone)).toBe(hour);
    });
  });

  // Without parts only UTC can be worked out by arithmetic.
  it.each(INSTANTS.filter((row) => row[1] === 'UTC'))('works %s in %s out by arithmetic without parts', (at, zone, day, hour) => {
    use_engine(NO_PARTS);
    expect(day_in_zone(new Date(at), zone)).toBe(day);
    expect(hour_in_zone(Date.parse(at), zone)).toBe(hour);
  });

  it("takes the machine's own day when no zone is given", () => {
    const d = new Date(2026, 11, 16, 0, 30);
    expect(day_in_zone(d)).toBe('2026-12-16');
    expect(hour_in_zone(d)).toBe(0);
  });

  it('answers nothing for an invalid instant and the machine day for an unknown zone', () => {
    expect(day_in_zone(new Date('12/16/2026T12:00:00'), 'UTC')).toBe('');
    expect(hour_in_zone(Number.NaN, 'UTC')).toBeNull();
    const d = new Date(2026, 11, 16, 12);
    expect(day_in_zone(d, 'Mars/Olympus_Mons')).toBe('2026-12-16');
  });
});

describe('day_text', () => {
  it.each([
    ['2026-12-16', 'Dec 16, 2026'],
    ['2024-02-29', 'Feb 29, 2024'],
    ['2026-02-29', '2026-02-29'],
    ['12/16/2026', '12/16/2026'],
    ['', ''],
  ])('reads %j as %j', (day, text) => {
    expect(day_text(day, { dateStyle: 'medium' }, 'en-US')).toBe(text);
  });

  it('keeps the day in every zone the machine may be in', () => {
    expect(day_start_utc('2026-12-16')).toBe(Date.UTC(2026, 11, 16));
    expect(day_text('2026-01-01', { day: 'numeric', month: 'short' }, 'en-US')).toBe('Jan 1');
  });
});
