export { ApprovalLevelEditor, LimitsEditor } from './level-editors';
export * from './level';
