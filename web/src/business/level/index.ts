export { ApprovalLevelEditor, LimitsEditor } from './level-editors';
export { ApprovalLevelPanel } from './level-panel';
export * from './level';
export { ApprovalLevelBanner } from './level-banner';
