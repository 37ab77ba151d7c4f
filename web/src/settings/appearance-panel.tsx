import { useId, type ReactNode } from 'react';

import { ACCENTS, THEME_PRESETS, chat_colours, find_preset, theme_colors, useTheme, type AppPrefs } from '../frame/theme';

function Choice({
  name,
  checked,
  onChoose,
  title,
  help,
  children,
  label,
}: {
  name: string;
  checked: boolean;
  onChoose: () => void;
  title: ReactNode;
  help?: ReactNode;
  children?: ReactNode;
  label?: string;
}) {
  return (
    <label className="appearance__choice" title={label}>
      <input type="radio" name={name} checked={checked} onChange={onChoose} aria-label={label} />
      {children}
      <span className="appearance__choice-text">
        <span className="appearance__choice-title">{title}</span>
        {help && <span className="appearance__choice-help">{help}</span>}
      </span>
    </label>
  );
}

/** A small picture of a theme: page, sidebar strip, a user bubble and two agent bubbles. */
function ThemePreview({ themeId }: { themeId: string }) {
  const colors = theme_colors(themeId);
  const chat = chat_colours(themeId);
  return (
    <span className="appearance__preview" aria-hidden style={{ background: colors.bg }}>
      <span className="appearance__preview-side" style={{ background: colors.bgSidebar }} />
      <span className="appearance__preview-bubble appearance__preview-bubble--user" style={{ background: chat.userBubble }} />
      <span className="appearance__preview-bubble" style={{ background: chat.agentBubble }} />
      <span className="appearance__preview-bubble appearance__preview-bubble--short" style={{ background: chat.agentBubble }} />
    </span>
  );
}

function Check({ checked, onChange, children }: { checked: boolean; onChange: (on: boolean) => void; children: ReactNode }) {
  return (
    <label className="appearance__check">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{children}</span>
    </label>
  );
}

function Group({ legend, children }: { legend: string; children: ReactNode }) {
  return (
    <fieldset className="appearance__group">
      <legend className="appearance__legend">{legend}</legend>
      {children}
    </fieldset>
  );
}

/** The appearance settings: kept in this page's storage, never sent to the Supervisor. */
export function AppearancePanel() {
  const { prefs, theme, appearance, accent, colors, update, setTheme } = useTheme();
  const id = useId();
  const set = (change: Partial<AppPrefs>) => update(change);
  const matchSystem = prefs.followSystem && prefs.light === 'light' && prefs.dark === 'forest';

  const chooseTheme = (presetId: string) => {
    const preset = find_preset(presetId);
    if (!preset) return;
    setTheme(presetId);
    // Following the system would hide a theme of the other kind at once.
    if (prefs.followSystem && preset.appearance !== appearance) update({ followSystem: false });
  };

  return (
    <section className="appearance" aria-labelledby={`${id}-heading`}>
      <h2 id={`${id}-heading`} className="appearance__heading">Appearance</h2>
      <p className="appearance__note">Kept on this device. The terminal and the phone have their own.</p>

      <Group legend="Layout">
        <Choice name={`${id}-layout`} checked={prefs.layout === 'standard'} onChoose={() => set({ layout: 'standard' })} title="Standard" help="The roster and the thread as they are." />
        <Choice
          name={`${id}-layout`}
          checked={prefs.layout === 'chat'}
          onChoose={() => set({ layout: 'chat' })}
          title="Chat style"
          help="Like a messaging app: round avatars, bubbles, a checklist for each step and a quiet Run panel."
        />
      </Group>

      <Group legend="Quick theme">
        <Choice
          name={`${id}-quick`}
          checked={!prefs.followSystem && theme === 'light'}
          onChoose={() => set({ followSystem: false, light: 'light', appearance: 'light' })}
          title="Light"
          help="white, black bubbles"
        >
          <ThemePreview themeId="light" />
        </Choice>
        <Choice
          name={`${id}-quick`}
          checked={!prefs.followSystem && theme === 'forest'}
          onChoose={() => set({ followSystem: false, dark: 'forest', appearance: 'dark' })}
          title="Forest"
          help="dark · default"
        >
          <ThemePreview themeId="forest" />
        </Choice>
        <Choice
          name={`${id}-quick`}
          checked={matchSystem}
          onChoose={() => set({ followSystem: true, light: 'light', dark: 'forest' })}
          title="Match system"
          help="Light or Forest with your OS"
        >
          <ThemePreview themeId="light" />
          <ThemePreview themeId="forest" />
        </Choice>
      </Group>

      <Group legend="Theme">
        {THEME_PRESETS.map((preset) => {
          const swatch = theme_colors(preset.id, accent);
          return (
            <Choice key={preset.id} name={`${id}-theme`} checked={theme === preset.id} onChoose={() => chooseTheme(preset.id)} title={preset.name} help={preset.kind}>
              <span className="appearance__swatch" aria-hidden>
                <span style={{ background: swatch.bg }} />
                <span style={{ background: swatch.bgRaised }} />
                <span style={{ background: swatch.text }} />
              </span>
            </Choice>
          );
        })}
      </Group>

      <Group legend="Accent">
        <div className="appearance__accents">
          {ACCENTS.map((a) => (
            <Choice key={a.id} name={`${id}-accent`} checked={accent === a.id} onChoose={() => set({ accent: a.id })} title={<span className="v-sr-only">{a.name}</span>} label={a.name}>
              <span className="appearance__accent" aria-hidden style={{ background: a.id === 'ink' ? colors.text : a.swatch }} />
            </Choice>
          ))}
        </div>
      </Group>

      <Group legend="Also">
        <Check checked={prefs.followSystem} onChange={(on) => set({ followSystem: on })}>
          Follow the system light or dark setting
        </Check>
        <Check checked={prefs.reduceMotion} onChange={(on) => set({ reduceMotion: on })}>
          Reduce motion
        </Check>
        <Check checked={prefs.mascot} onChange={(on) => set({ mascot: on })}>
          Show the vantrel and its verbs
        </Check>
        <Check checked={prefs.showThinking} onChange={(on) => set({ showThinking: on })}>
          Show the model's thinking (open while it thinks, then folded to “Thought for 12s”)
        </Check>
        {prefs.followSystem && (
          <p className="appearance__note">
            Dark: {find_preset(prefs.dark)?.name ?? find_preset('forest')?.name} · Light: {find_preset(prefs.light)?.name ?? find_preset('forest')?.name}. Picking a
            theme sets the one for its kind; one the system setting would hide turns this off.
          </p>
        )}
      </Group>
    </section>
  );
}
