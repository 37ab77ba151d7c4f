import { useEffect, useId, useState, type ReactNode } from 'react';

import { ACCENTS, THEME_PRESETS, chat_colours, find_preset, sanitize_pet_name, theme_colors, useTheme, type AppPrefs } from '../ui/theme';
import { ACCESSORIES, Mascot, SKINS, SpriteImage } from '../pets/sprites';

import './appearance-panel.css';

function Choice({
  name,
  checked,
  onChoose,
  title,
  help,
  children,
  label,
  disabled,
}: {
  name: string;
  checked: boolean;
  onChoose: () => void;
  title: ReactNode;
  help?: ReactNode;
  children?: ReactNode;
  label?: string;
  disabled?: boolean;
}) {
  return (
    <label className={disabled ? 'appearance__choice appearance__choice--disabled' : 'appearance__choice'} title={label}>
      <input type="radio" name={name} checked={checked} onChange={onChoose} aria-label={label} disabled={disabled} />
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

function Group({ legend, label, disabled, children }: { legend: string; label?: string; disabled?: boolean; children: ReactNode }) {
  return (
    <fieldset className="appearance__group" aria-label={label} disabled={disabled}>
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

      <PetGroups id={id} prefs={prefs} set={set} />

      <Group legend="Also">
        <Check checked={prefs.followSystem} onChange={(on) => set({ followSystem: on })}>
          Follow the system light or dark setting
        </Check>
        <Check checked={prefs.reduceMotion} onChange={(on) => set({ reduceMotion: on })}>
          Reduce motion
        </Check>
        <Check checked={prefs.mascot} onChange={(on) => set({ mascot: on })}>
          Show the vantrel and its verbs
          {prefs.mascot && <Mascot mood="working" size={22} />}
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

/** The name field: saved on leaving it or on Enter, only when it changed. */
function PetName({ id, name, onSave }: { id: string; name: string; onSave: (name: string) => void }) {
  const [text, setText] = useState(name);
  useEffect(() => setText(name), [name]);
  const save = () => {
    const clean = sanitize_pet_name(text);
    setText(clean);
    if (clean !== name) onSave(clean);
  };
  return (
    <label className="appearance__field" htmlFor={`${id}-pet-name`}>
      <span className="appearance__choice-title">Name</span>
      <input
        id={`${id}-pet-name`}
        className="appearance__input"
        type="text"
        maxLength={24}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={save}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            save();
          }
        }}
      />
    </label>
  );
}

function PetGroups({ id, prefs, set }: { id: string; prefs: AppPrefs; set: (change: Partial<AppPrefs>) => void }) {
  const off = prefs.vantrels === 'off';
  return (
    <>
      <Group legend="Vantrels">
        <div className="appearance__rows" role="radiogroup" aria-label="Where the vantrels live">
          <Choice name={`${id}-vantrels`} checked={prefs.vantrels === 'off'} onChoose={() => set({ vantrels: 'off' })} title="Off" help="Every vantrel stays a still avatar." />
          <Choice name={`${id}-vantrels`} checked={prefs.vantrels === 'one'} onChoose={() => set({ vantrels: 'one' })} title="Just one" help="Your main vantrel comes alive." />
          <Choice
            name={`${id}-vantrels`}
            checked={prefs.vantrels === 'all'}
            onChoose={() => set({ vantrels: 'all' })}
            title="All of them"
            help="The agents at work come alive too (up to six at once)."
          />
          <Choice name={`${id}-vantrels`} checked={false} onChoose={() => {}} title="Roam free" help="Out onto the desktop. Coming soon." disabled />
        </div>
      </Group>

      <Group legend="In the chat style:" label="In the chat style">
        <Choice name={`${id}-hop`} checked={!prefs.hop} onChoose={() => set({ hop: false })} title="Stay in their avatars" help="Each agent's vantrel stays in its circle." />
        <Choice
          name={`${id}-hop`}
          checked={prefs.hop}
          onChoose={() => set({ hop: true })}
          title="Can hop out"
          help="Now and then one hops out of its circle, wanders and comes back (one at a time, or up to three when every vantrel is alive)."
          disabled={off}
        />
      </Group>

      <Group legend="How lively they are:" label="How lively they are" disabled={off}>
        <Choice name={`${id}-lively`} checked={prefs.lively === 'calm'} onChoose={() => set({ lively: 'calm' })} title="Calm" help="Vantrels that meet bump gently and bounce apart." />
        <Choice
          name={`${id}-lively`}
          checked={prefs.lively === 'playful'}
          onChoose={() => set({ lively: 'playful' })}
          title="Playful"
          help="They also climb on each other, wobble and now and then tip over."
        />
        <p className="appearance__note">
          Inside the app they walk, perch and hop between the chat, the sidebar and the prompt box. Drag one to move it; right-click one for these options. Reduce
          motion keeps them still (and keeps them from bumping, stacking or tumbling).
        </p>
      </Group>

      <Group legend="Your vantrel">
        <PetName id={id} name={prefs.petName} onSave={(petName) => set({ petName })} />
        <div className="appearance__sprites" role="radiogroup" aria-label="Skin">
          <span className="appearance__choice-title" aria-hidden>
            Skin
          </span>
          <div className="appearance__sprite-grid">
            {SKINS.map((skin) => (
              <label key={skin.id} className="appearance__sprite" title={skin.name}>
                <input type="radio" name={`${id}-skin`} checked={prefs.petSkin === skin.id} onChange={() => set({ petSkin: skin.id as AppPrefs['petSkin'] })} aria-label={`${skin.name} skin`} />
                <SpriteImage look={{ skin: skin.id, accessory: prefs.petAccessory }} size={32} />
              </label>
            ))}
          </div>
        </div>
        <div className="appearance__sprites" role="radiogroup" aria-label="Accessory">
          <span className="appearance__choice-title" aria-hidden>
            Accessory
          </span>
          <div className="appearance__sprite-grid">
            {ACCESSORIES.map((a) => (
              <label key={a.id} className="appearance__sprite" title={a.name}>
                <input
                  type="radio"
                  name={`${id}-accessory`}
                  checked={prefs.petAccessory === a.id}
                  onChange={() => set({ petAccessory: a.id as AppPrefs['petAccessory'] })}
                  aria-label={`${a.name} accessory`}
                />
                <SpriteImage look={{ skin: prefs.petSkin, accessory: a.id }} size={32} />
              </label>
            ))}
          </div>
        </div>
      </Group>
    </>
  );
}
