import { Fragment } from 'react';

// Where a model reference may break: after the separators between its parts
// ("ollama:qwen2.5-coder:14b", "org/model"), never inside a part's own name.
const PARTS = /[^:/@_-]+[:/@_-]*|[:/@_-]+/g;

/** The parts of a name, each ending with its separators, as the places a line may break. */
export function name_parts(name: string): string[] {
  return name.match(PARTS) ?? [];
}

/** A model name that wraps only after its separators. */
export function SeparatedName({ name }: { name: string }) {
  const parts = name_parts(name);
  return (
    <>
      {parts.map((part, i) => (
        <Fragment key={i}>
          {i > 0 && <wbr />}
          {part}
        </Fragment>
      ))}
    </>
  );
}
