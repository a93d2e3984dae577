// The splash page goes by itself after five seconds, at once on a click
// outside a link; a click on a link keeps it and follows the link.
var splashTimer = window.setTimeout(function () { window.external.Dismiss(); }, 5000);
document.addEventListener('click', function (e) {
  var link = e.target && e.target.closest ? e.target.closest('a') : null;
  window.clearTimeout(splashTimer);
  if (!link)
    window.external.Dismiss();
});
