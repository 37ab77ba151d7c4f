// Asks the page's questions one after another and reports the answers as
// its boot value; a click asks once more, a question left open for the exit.
(() => {
  const renamed = prompt('Rename the chat', 'Old title');
  const dismissed = prompt('Rename the chat', 'Old title');
  const confirmed = confirm('Delete "Old title" and its messages?');
  const refused = confirm('Forget everything Vantrel remembered from this chat?');
  alert('Saved.');
  document.documentElement.dataset.vantrelBoot =
    `renamed=${JSON.stringify(renamed)} dismissed=${dismissed} confirmed=${confirmed} refused=${refused}`;
  document.addEventListener('click', () => confirm('Still there?'));
})();
