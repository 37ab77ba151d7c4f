// A refused request's schema message ("body: url: Invalid URL") is for
// developers; the page shows the field's plain words instead.
import { ZodError } from 'zod';
import { ApiError } from '../api/errors';

export interface FieldIssue {
  path: readonly (string | number)[];
  message: string;
}

/** Field keys whose plain name is not their own words. */
const FIELD_WORDS: Record<string, string> = {
  url: 'address',
  baseUrl: 'address',
  publicUrl: 'address',
  href: 'address',
  repo: 'project',
  path: 'path',
  amountMicros: 'amount',
  budgetUsd: 'budget',
  addUsd: 'amount',
  apiKey: 'API key',
  key: 'key',
  id: 'name',
  ref: 'model',
  cron: 'schedule',
  at: 'time',
  scheduledAt: 'time',
  from: 'sender',
  to: 'recipient',
};

/** "maxTurns" → "max turns"; a list index names its list ("tags.2" → "tags"). */
export function field_words(path: readonly (string | number)[]): string {
  const key = [...path].reverse().find((p): p is string => typeof p === 'string');
  if (key === undefined) return 'value';
  if (FIELD_WORDS[key]) return FIELD_WORDS[key];
  return key
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/[_-]+/g, ' ')
    .toLowerCase()
    .replace(/\b(url|id|api|usd)\b/g, (w) => (w === 'url' ? 'address' : w === 'usd' ? 'in dollars' : w.toUpperCase()));
}

const cap = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const stop = (text: string) => (/[.!?]$/.test(text) ? text : `${text}.`);

/** One sentence for one schema issue on one field. */
export function issue_sentence(issue: FieldIssue): string {
  const field = field_words(issue.path);
  const the = `the ${field}`;
  const m = issue.message.trim().replace(/ \.\.$/, ' ".."');
  let hit: RegExpMatchArray | null;

  if ((hit = m.match(/^Too small: expected string to have >=?(\d+) characters?/))) {
    const n = Number(hit[1]);
    return n <= 1 ? `Fill in ${the}.` : `${cap(the)} needs at least ${n} characters.`;
  }
  if ((hit = m.match(/^Too big: expected string to have <=?(\d+) characters?/)))
    return `${cap(the)} is too long: ${Number(hit[1]).toLocaleString('en-US')} characters at most.`;
  if ((hit = m.match(/^Too small: expected (?:array|set) to have >=?(\d+) items?/)))
    return `Add at least ${hit[1]} to ${the}.`;
  if ((hit = m.match(/^Too big: expected (?:array|set) to have <=?(\d+) items?/)))
    return `Keep ${the} to ${hit[1]} entries or fewer.`;
  if ((hit = m.match(/^Too small: expected (?:number|int|bigint) to be (>=?)(-?[\d.e+]+)/)))
    return hit[1] === '>'
      ? `${cap(the)} must be more than ${hit[2]}.`
      : `${cap(the)} must be at least ${Number(hit[2]).toLocaleString('en-US')}.`;
  if ((hit = m.match(/^Too big: expected (?:number|int|bigint) to be (<=?)(-?[\d.e+]+)/)))
    return hit[1] === '<'
      ? `${cap(the)} must be less than ${hit[2]}.`
      : `${cap(the)} must be at most ${Number(hit[2]).toLocaleString('en-US')}.`;
  if ((hit = m.match(/^Invalid input: expected (\w+), received (\w+)/))) {
    if (hit[2] === 'undefined' || hit[2] === 'null') return `Fill in ${the}.`;
    if (hit[1] === 'int') return `Enter a whole number for ${the}.`;
    if (hit[1] === 'number') return `Enter a number for ${the}.`;
    return `${cap(the)} is not valid.`;
  }
  if (/^Invalid number: must be a multiple of/.test(m)) return `Enter a whole number for ${the}.`;
  if (/^Invalid option/.test(m)) return `Pick ${the} from the list.`;
  if (/^Invalid URL/.test(m)) return 'Enter an http or https address.';
  if (/^Invalid email/.test(m)) return 'Enter an email address.';
  if (/^Invalid ISO (date|datetime|time)/.test(m)) return `Enter a date and time for ${the}.`;
  if (/^Invalid string: must match pattern/.test(m) || /^Invalid (input|string)/.test(m))
    return `${cap(the)} is not valid.`;
  if (/^Unrecognized keys?/.test(m)) return 'The form sent something the Supervisor does not take.';

  // The contract's own wording: what the value must be ("an http or https address", "must look like
  // …", "letters, digits, … only"), what it must not be ("no / characters", "not "." or ".."",
  // "cannot end with …", "a name Windows keeps for devices"), or a sentence of its own.
  if (/ keeps for /.test(m)) return `${cap(the)} is ${m}: pick another.`;
  if (/^(give|nothing) /.test(m) || / (is|are|needs?) /.test(m)) return stop(cap(m));
  if (/^an? /.test(m)) return `Enter ${stop(m)}`;
  if (/^(must|cannot) /.test(m)) return `${cap(the)} ${stop(m)}`;
  if (/^no /.test(m)) return `${cap(the)} must have ${stop(m)}`;
  if (/^not /.test(m)) return `${cap(the)} must not be ${stop(m.slice('not '.length))}`;
  if (/^[a-z]/.test(m)) return `${cap(the)}: use ${stop(m)}`;
  return stop(m);
}

interface ParsedIssues {
  issues: FieldIssue[];
}

function issues_of(error: ApiError): FieldIssue[] {
  const details = error.details as ParsedIssues | undefined;
  const listed = Array.isArray(details?.issues)
    ? details.issues.filter(
        (i): i is FieldIssue => typeof i?.message === 'string' && Array.isArray(i.path),
      )
    : [];
  if (listed.length > 0) return listed;
  // Without details the message still names the field: "body: url: Invalid URL".
  const hit = error.message.match(/^(?:body|query|path): (?:([\w.]+): )?(.+)$/s);
  if (!hit) return [];
  return [{ path: hit[1] ? hit[1].split('.') : [], message: hit[2] ?? '' }];
}

/** True for a request the Supervisor refused as malformed, which names its field. */
export function is_validation_error(error: unknown): error is ApiError {
  return (
    error instanceof ApiError &&
    error.status === 400 &&
    (error.code === 'invalid_request' || /^(body|query|path): /.test(error.message))
  );
}

/**
 * The text the page shows for a failure. A refused field gets its plain
 * sentence; any other error keeps its own message, which is already meant for
 * the user.
 */
export function api_error_text(error: unknown): string {
  // a reply that broke its schema: the schema library's list of issues is for developers
  if (error instanceof ZodError) return 'Vantrel sent an answer this page cannot read. Updating Vantrel may help.';
  if (is_validation_error(error)) {
    const [first] = issues_of(error);
    if (first) return issue_sentence(first);
    if (/^(body|query|path): /.test(error.message)) return 'Something in the form is not valid.';
  }
  return error instanceof Error ? error.message : String(error);
}
